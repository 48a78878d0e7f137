// Text that enters an XML part of a DOCX or EPUB package. XML 1.0 forbids most
// control characters, lone surrogates and U+FFFE/U+FFFF even as references, so
// one such character pasted into a chapter would make the whole file unreadable
// to Word, LibreOffice and every e-book reader. Control characters become a
// space (a form feed between two words must not join them); the others are
// dropped.
import { escapeXml } from './escapeXml';

// eslint-disable-next-line no-control-regex -- matching control characters is the point
const controlCharacters = /[\u0000-\u0008\u000B\u000C\u000E-\u001F]/g;
const nonCharacters =
  /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]|[\uFFFE\uFFFF]/g;

/** The text with every character that XML 1.0 does not allow removed. */
export function xmlSafe(text: string): string {
  return text.replace(controlCharacters, ' ').replace(nonCharacters, '');
}

/** The text made safe for XML and escaped for element content and attribute values. */
export function xmlText(text: string): string {
  return escapeXml(xmlSafe(text));
}

/** Whether an XML parser reads the text as one well-formed document. */
export function isWellFormedXml(text: string): boolean {
  const parsed = new DOMParser().parseFromString(text, 'application/xml');
  return parsed.getElementsByTagName('parsererror').length === 0;
}
