// The library page's public face: the page, its lazy book dialogs (the contents tree opens them
// too), its texts and the book's word and chapter counts.
export { LibraryPage } from './LibraryPage';
export { bookWords } from './cardCounts';
export { BookDetailsDialog, TemplatePicker } from './laterParts';
export { libraryText } from './libraryTexts';
