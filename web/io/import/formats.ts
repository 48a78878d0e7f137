/** The largest file an import reads. */
export const FILE_LIMIT = 10_485_760;
/** The extensions an import takes, as the file chooser offers them. */
export const IMPORT_ACCEPT = '.md,.txt,.docx';
export const IMPORT_FORMATS: ReadonlySet<string> = new Set(['md', 'txt', 'docx']);
