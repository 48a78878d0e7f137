export {
  uiLanguages,
  isUiLanguage,
  isRtlUiLanguage,
  isTurkishFamily,
  langFromQuery,
  defaultUiLanguage,
  pickStringTable,
} from './uiLanguages';
export type { UiLanguage, UiLanguageCode } from './uiLanguages';
export { messageKeys } from './messageKeys';
export type { MessageKey, MessageMap } from './messageKeys';
export {
  message,
  loadLanguagePack,
  loadedPackCount,
  onPackLoaded,
  messageCatalog,
  languagePackLoaders,
} from './message';
export {
  bookLanguages,
  isBookLanguage,
  bookLanguage,
  isRtlBookLanguage,
  htmlLangTag,
  resolveBookLanguage,
} from './bookLanguages';
export type { BookLanguage, BookLanguageCode } from './bookLanguages';
