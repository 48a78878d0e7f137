// The editor's Markdown: the Lezer parser with the four GFM extensions, its
// colouring, the quiet look of guide comments and the writing language's
// attributes on the content.
import {
  Language,
  LanguageSupport,
  HighlightStyle,
  defineLanguageFacet,
  indentNodeProp,
  languageDataProp,
} from '@codemirror/language';
import { Prec } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  MatchDecorator,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
  keymap,
} from '@codemirror/view';
import { tags } from '@lezer/highlight';
import { Autolink, Strikethrough, Table, TaskList, parser } from '@lezer/markdown';
import { htmlLangTag, isRtlBookLanguage } from '../../i18n';
import { lineDirections } from './lineDirection';
import { continueList } from './listContinuation';
import { blockLimits, limitInlineParsing } from './parseLimits';
import { ReuseBeforeEdits } from './parseReuse';

const markdownData = defineLanguageFacet({ commentTokens: { block: { open: '<!--', close: '-->' } } });

export const markdownLanguage = new Language(
  markdownData,
  // The wrapper only changes which parts of the earlier tree an edit reuses; the tree's node
  // types and their props (colouring, folding, language data) are the configured parser's.
  new ReuseBeforeEdits(
    limitInlineParsing(
      parser.configure([
        Table,
        TaskList,
        Strikethrough,
        Autolink,
        blockLimits,
        {
          props: [
            languageDataProp.add({ Document: markdownData }),
            // No indentation rule of its own: a plain Enter keeps the indentation of the line it
            // breaks, where the tree's default would start every new line at column zero.
            indentNodeProp.add({ Document: () => null }),
          ],
        },
      ]),
    ),
  ),
  [],
  'markdown',
);

/** The Markdown language with Enter continuing lists; a declined Enter falls through to the default one. */
export const markdownSupport = new LanguageSupport(markdownLanguage, [
  Prec.high(keymap.of([{ key: 'Enter', run: continueList }])),
]);

export const highlightStyle = HighlightStyle.define([
  { tag: tags.strong, fontWeight: '700' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.strikethrough, textDecoration: 'line-through' },
  {
    tag: tags.monospace,
    fontFamily: 'ui-monospace, SFMono-Regular, Menlo, monospace',
    fontSize: '0.86em',
    background: 'var(--bg-hover)',
    borderRadius: '4px',
    padding: '1px 4px',
  },
  { tag: tags.link, textDecoration: 'underline' },
  { tag: tags.comment, class: 'cm-guide' },
]);

// The comment delimiters with one white-space character beside them; the style
// sheet shrinks them to nothing so a guide reads as a quiet hint.
const guideTagMatcher = new MatchDecorator({
  regexp: /<!--\s?|\s?-->/g,
  decoration: Decoration.mark({ class: 'cm-guide-tag' }),
});

export const guideTagMarks = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = guideTagMatcher.createDeco(view);
    }
    update(update: ViewUpdate) {
      this.decorations = guideTagMatcher.updateDeco(update, this.decorations);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** The content element's attributes for a writing language; each line still takes its own direction. */
export function contentAttributes(code: string) {
  return [
    EditorView.contentAttributes.of({
      spellcheck: 'true',
      lang: htmlLangTag(code),
      dir: isRtlBookLanguage(code) ? 'rtl' : 'ltr',
      autocapitalize: 'sentences',
    }),
    EditorView.perLineTextDirection.of(true),
    lineDirections,
  ];
}
