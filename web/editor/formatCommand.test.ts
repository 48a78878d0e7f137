import { describe, expect, it } from 'vitest';
import { runFormatCommand } from './formatCommand';
import type { ToolbarCommand } from './toolbarButtons';
import { viewForTest } from './markdown/viewForTest';

async function run(command: ToolbarCommand, marked: string, answer: string | null = null) {
  const t = viewForTest(marked);
  const asked: string[] = [];
  await runFormatCommand(command, {
    view: () => t.view,
    lang: 'en',
    ask: (question) => {
      asked.push(question);
      return answer;
    },
  });
  return { shown: t.shown(), asked };
}

describe('runFormatCommand', () => {
  it.each<[ToolbarCommand, string, string]>([
    ['bold', 'a wo|rd', 'a **[[word]]**'],
    ['italic', 'a [[b]]', 'a *[[b]]*'],
    ['strike', 'a [[b]]', 'a ~~[[b]]~~'],
    ['code', 'a [[b]]', 'a `[[b]]`'],
    ['h3', 'Title|', '### Title|'],
    ['check', '- item|', '- [ ] item|'],
    ['quote', 'x|', '> x|'],
    ['numbered', '3. item|', '1. item|'],
    ['link', '|', '[bağlantı]([[https://]])'],
    ['hr', 'a|', 'a\n\n---\n\n|'],
    ['math', 'x|', 'x\n\n$$ E = mc^2 $$\n\n|'],
    ['math', 'so [[a+b]] is', 'so $a+b$| is'],
  ])('%s on %j gives %j', async (command, before, after) => {
    expect((await run(command, before)).shown).toBe(after);
  });

  it.each<[ToolbarCommand, string | null, string, string]>([
    ['image', '  https://e.com/x.png  ', 'Image or chart link (https://…)', '![](https://e.com/x.png)\n\n|'],
    [
      'video',
      'https://youtu.be/dQw4w9WgXcQ',
      'Video link (YouTube, Vimeo or .mp4)',
      '![](https://youtu.be/dQw4w9WgXcQ)\n\n|',
    ],
    ['image', '   ', 'Image or chart link (https://…)', '|'],
    ['video', null, 'Video link (YouTube, Vimeo or .mp4)', '|'],
  ])('%s with the answer %j', async (command, answer, question, after) => {
    const result = await run(command, '|', answer);
    expect(result.asked).toEqual([question]);
    expect(result.shown).toBe(after);
  });

  it('does nothing without an editor or when the commands fail to load', async () => {
    await expect(runFormatCommand('bold', { view: () => null, lang: 'en' })).resolves.toBeUndefined();
    const t = viewForTest('wo|rd');
    await runFormatCommand('bold', {
      view: () => t.view,
      lang: 'en',
      load: () => Promise.reject(new Error('gone')),
    });
    expect(t.shown()).toBe('wo|rd');
  });
});
