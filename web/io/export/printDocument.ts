// The PDF export prints a hidden frame holding the book's own document, so the
// print dialog shows the book and not the writing view around it. The writer
// chooses "Save as PDF" in that dialog.

/** How long the frame stays after its print call returned; a cancelled dialog is not watched for. */
const REMOVE_AFTER_MS = 60_000;

export const PRINT_FRAME_ATTRIBUTE = 'data-qb-print';

/** Sets up the print frame for `html`; printing starts once the frame has loaded. */
export function printDocument(html: string): HTMLIFrameElement {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-modals allow-same-origin');
  frame.setAttribute('style', 'position:fixed;width:0;height:0;border:0');
  frame.setAttribute(PRINT_FRAME_ATTRIBUTE, '');
  frame.addEventListener(
    'load',
    () => {
      frame.contentWindow?.print();
      window.setTimeout(() => frame.remove(), REMOVE_AFTER_MS);
    },
    { once: true },
  );
  frame.srcdoc = html;
  document.body.append(frame);
  return frame;
}
