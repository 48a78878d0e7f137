// Where the publish tab points writers. Kept in one place so a release can
// move them without touching the screens.
export const publishGuideUrls = {
  tr: 'https://quillborne.invalid/tr/yayimlama-rehberi',
  en: 'https://quillborne.invalid/en/publishing-guide',
} as const;

/** The public code repository of the editorial-board plug-in. */
export const boardPluginUrl = 'https://quillborne.invalid/editorial-board-plugin';
