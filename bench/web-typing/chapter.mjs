// A chapter of about `words` words in which every kind of mark the live preview
// draws shows up often: headings, emphasis, code, links, lists, task boxes,
// quotes, rules, pictures and inline and display formulas.
const vocabulary =
  "the light of early morning fell across the quiet harbour while old boats rocked against the stone and a gull " +
  "cried somewhere above the roofs of the sleeping town where nobody yet had opened a single shutter";
const words = vocabulary.split(" ");

export function benchChapter(origin, targetWords = 30_000) {
  let count = 0;
  let n = 0;
  const out = [];
  const sentence = (len) => {
    const parts = [];
    for (let i = 0; i < len; i++)
      parts.push(words[(n * 7 + i * 3) % words.length]);
    n++;
    count += len;
    return parts.join(" ");
  };
  const marked = () =>
    `${sentence(6)} **${sentence(2)}** ${sentence(5)} *${sentence(2)}* ${sentence(4)} \`${sentence(1)}\` ` +
    `[${sentence(2)}](https://example.com/${n}) ${sentence(4)} ~~${sentence(1)}~~ and $x_${n % 10}^2$ ${sentence(5)}.`;
  for (let block = 0; count < targetWords; block++) {
    if (block % 25 === 0) out.push(`## ${sentence(4)}`);
    out.push(marked() + " " + marked());
    if (block % 6 === 2)
      out.push(
        `- ${sentence(6)}\n- **${sentence(3)}** ${sentence(4)}\n- [ ] ${sentence(5)}\n- [x] ${sentence(4)}`,
      );
    if (block % 8 === 4) out.push(`> ${sentence(10)} *${sentence(3)}*`);
    if (block % 7 === 3) out.push(`![${sentence(2)}](${origin}/pic.png)`);
    if (block % 9 === 5)
      out.push(`$$\\int_0^${n % 9} x^2\\,dx = \\frac{${n % 9}^3}{3}$$`);
    if (block % 40 === 39) out.push("---");
  }
  return { text: out.join("\n\n"), words: count };
}

// Odd chapters that once made each keystroke slow: a long quote, a deeply
// nested quote, one enormous line, and plain lines of the same count as the
// long quote for comparison. Each names where the caret goes: the middle of
// the text, inside a line.
export function oddChapter(name) {
  const line = (i) =>
    `${words[i % words.length]} ${words[(i * 7) % words.length]} ${words[(i * 3) % words.length]} and more words here`;
  const lines = (count, prefix) =>
    Array.from({ length: count }, (_, i) => prefix + line(i)).join("\n");
  let text;
  switch (name) {
    case "quote":
      text = lines(20_000, "> ");
      break;
    case "plain-lines":
      text = lines(20_000, "");
      break;
    case "deep-quote":
      text = lines(2_000, "> ".repeat(200));
      break;
    case "long-line": {
      const parts = [];
      for (let i = 0, size = 0; size < 1_000_000; i++) {
        const piece =
          i % 9 === 4
            ? `**${line(i)}**`
            : i % 11 === 6
              ? `*${line(i)}*`
              : line(i);
        parts.push(piece);
        size += piece.length + 1;
      }
      text = parts.join(" ");
      break;
    }
    default:
      throw new Error(`no such chapter: ${name}`);
  }
  const middle = text.length >> 1;
  return {
    text,
    at: text.indexOf(" ", middle) + 1,
    words: text.split(/\s+/).length,
  };
}
