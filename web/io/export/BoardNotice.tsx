import { useLibrary } from '../../store';
import { boardNoticeText } from './boardNoticeTexts';
import { boardPluginUrl } from './publishLinks';

/** A short notice about the editorial-board plug-in that runs in the writer's own AI application. */
export function BoardNotice() {
  const lang = useLibrary((state) => state.settings.lang);
  const texts = boardNoticeText(lang);
  return (
    <>
      <h3>{texts.title}</h3>
      <p>{texts.intro}</p>
      <ol>
        <li>{texts.step1}</li>
        <li>{texts.step2}</li>
        <li>{texts.step3}</li>
      </ol>
      <a className="btn" href={boardPluginUrl} target="_blank" rel="noreferrer">
        {texts.link}
      </a>
    </>
  );
}
