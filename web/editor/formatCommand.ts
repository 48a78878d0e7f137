// Turns a toolbar command into an edit on the writing view's editor. The
// commands module is loaded on first use, so the frame can hold this handler
// without pulling the editor library into its own bundle.
import type { EditorView } from '@codemirror/view';
import { message } from '../i18n';
import type { ToolbarCommand } from './toolbarButtons';

export type EditorCommands = typeof import('./commands');

let commandsLoad: Promise<EditorCommands> | null = null;

/** The editor commands module, loaded once; a failed load is tried again on the next call. */
export function loadEditorCommands(): Promise<EditorCommands> {
  commandsLoad ??= import('./commands').catch((error: unknown) => {
    commandsLoad = null;
    throw error;
  });
  return commandsLoad;
}

const wraps: Partial<Record<ToolbarCommand, string>> = { bold: '**', italic: '*', strike: '~~', code: '`' };
const prefixes: Partial<Record<ToolbarCommand, string>> = {
  h1: '# ',
  h2: '## ',
  h3: '### ',
  bullet: '- ',
  numbered: '1. ',
  check: '- [ ] ',
  quote: '> ',
};

export interface FormatCommandContext {
  /** The current editor view, read after the commands module has loaded. */
  view: () => EditorView | null;
  /** Interface language, for the prompts. */
  lang: string;
  /** The address prompt; the web engine's own dialog unless a caller supplies one. */
  ask?: (question: string) => string | null;
  /** Loads the commands module; the frame may pass a loader that applies its reload rule. */
  load?: () => Promise<EditorCommands>;
}

/** Run one toolbar command on the current editor; nothing happens without an editor or when loading fails. */
export async function runFormatCommand(
  command: ToolbarCommand,
  context: FormatCommandContext,
): Promise<void> {
  let commands: EditorCommands | undefined;
  try {
    commands = await (context.load ?? loadEditorCommands)();
  } catch {
    return;
  }
  // A failed chunk that the frame's reload rule took over resolves with nothing while the page reloads.
  const view = context.view();
  if (!commands || !view) return;
  const wrap = wraps[command];
  const prefix = prefixes[command];
  if (wrap !== undefined) commands.toggleWrap(view, wrap);
  else if (prefix !== undefined) commands.toggleLinePrefix(view, prefix);
  else if (command === 'link') commands.insertLink(view);
  else if (command === 'hr') commands.insertHr(view);
  else if (command === 'image' || command === 'video') {
    const ask = context.ask ?? ((question: string) => window.prompt(question));
    const answer = ask(message(context.lang, command === 'image' ? 'imagePrompt' : 'videoPrompt'))?.trim();
    if (answer) commands.insertParagraphAfter(view, `![](${answer})`);
  } else if (command === 'math') {
    const range = view.state.selection.main;
    if (range.empty) {
      commands.insertParagraphAfter(view, '$$ E = mc^2 $$');
    } else {
      view.dispatch(view.state.replaceSelection(`$${view.state.sliceDoc(range.from, range.to)}$`));
      view.focus();
    }
  }
}
