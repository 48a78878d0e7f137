/** Width over height of the wordmark image, which the style sheet paints through a mask. */
const WORDMARK_ASPECT = 216.04 / 40.16;

export function Wordmark({ height = 20 }: { height?: number }) {
  return (
    <span
      className="wordmark"
      role="img"
      aria-label="Quillborne"
      style={{ display: 'inline-block', height, width: height * WORDMARK_ASPECT }}
    />
  );
}
