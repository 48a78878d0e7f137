import {
  Clapperboard,
  Code,
  Heading1,
  Heading2,
  Heading3,
  ImagePlus,
  Italic,
  LetterB,
  Link2,
  List,
  ListOrdered,
  type LucideIcon,
  Minus,
  Quote,
  Sigma,
  SquareCheckBig,
  Strikethrough,
} from 'lucide-react';
import type { MessageKey } from '../i18n';

/** The sixteen formatting commands that both toolbars run. */
export type ToolbarCommand =
  | 'bold'
  | 'italic'
  | 'strike'
  | 'code'
  | 'h1'
  | 'h2'
  | 'h3'
  | 'bullet'
  | 'numbered'
  | 'check'
  | 'quote'
  | 'link'
  | 'hr'
  | 'image'
  | 'video'
  | 'math';

export interface ToolbarEntry {
  cmd: ToolbarCommand;
  icon: LucideIcon;
  label: MessageKey;
  /** Shortcut shown in the tooltip. */
  hint?: string;
}

/** The toolbar's entries in order, "sep" between groups. */
export const toolbarButtons: readonly (ToolbarEntry | 'sep')[] = [
  { cmd: 'bold', icon: LetterB, label: 'bold', hint: '⌘B' },
  { cmd: 'italic', icon: Italic, label: 'italic', hint: '⌘I' },
  { cmd: 'strike', icon: Strikethrough, label: 'strike' },
  { cmd: 'code', icon: Code, label: 'code' },
  'sep',
  { cmd: 'h1', icon: Heading1, label: 'h1' },
  { cmd: 'h2', icon: Heading2, label: 'h2' },
  { cmd: 'h3', icon: Heading3, label: 'h3' },
  'sep',
  { cmd: 'bullet', icon: List, label: 'list' },
  { cmd: 'numbered', icon: ListOrdered, label: 'numbered' },
  { cmd: 'check', icon: SquareCheckBig, label: 'checklist' },
  'sep',
  { cmd: 'quote', icon: Quote, label: 'quote' },
  { cmd: 'link', icon: Link2, label: 'link' },
  { cmd: 'hr', icon: Minus, label: 'hr' },
  'sep',
  { cmd: 'image', icon: ImagePlus, label: 'insertImage' },
  { cmd: 'video', icon: Clapperboard, label: 'insertVideo' },
  { cmd: 'math', icon: Sigma, label: 'insertMath' },
];
