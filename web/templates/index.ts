export type {
  GenreId,
  Template,
  TemplateEntry,
  TemplateEntryKind,
  TemplateGroup,
  TemplateGroupId,
  TextPair,
} from './templates';
export {
  findTemplate,
  templateColumn,
  templateGroups,
  templates,
  tplChapter,
  tplPart,
  tplScene,
} from './templates';
export { chapterGuides, guideFor } from './guides';
export type { TemplateNote } from './notes';
export { templateNotes } from './notes';
export type { SampleBook } from './samples';
export { sampleBooks, sampleForTemplate } from './samples';
