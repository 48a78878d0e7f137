import { ArrowUpRight, BookOpen, X } from 'lucide-react';
import { useRef } from 'react';
import { message } from '../i18n';
import { useLibrary } from '../store';
import { sampleForTemplate, templateColumn, templateGroups, templates, type Template } from '../templates';
import { openSampleCopy } from './openSampleCopy';
import { libraryText } from './libraryTexts';
import { useModalFocus } from '../frame';

export interface TemplatePickerProps {
  lang: string;
  onClose(): void;
}

/**
 * The choice of how a new book starts. A modal: the focus moves in on opening, stays among its
 * buttons, and goes back where it was on closing.
 */
export function TemplatePicker({ lang, onClose }: TemplatePickerProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const addBook = useLibrary((state) => state.addBook);
  const t = libraryText(lang);
  const column = templateColumn(lang);
  // The templates' texts are Turkish or English whatever the page's language: their own `lang` gives
  // them the right capitals, and `dir="auto"` keeps their punctuation in place on a right-to-left page.
  const textLang = column === 0 ? 'tr' : 'en';

  const onKeyDown = useModalFocus(dialogRef, onClose);

  // A template that a sample book shows in use opens that sample's copy: a worked example teaches
  // the structure better than its empty frame.
  const choose = (template: Template) => {
    const sample = sampleForTemplate(template.id);
    if (sample) openSampleCopy(sample);
    else addBook(template.id);
    onClose();
  };

  return (
    <div
      className="modal-back"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        className="modal wide template-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={message(lang, 'newBookTitle')}
        onKeyDown={onKeyDown}
      >
        <div className="modal-head">
          <h2>{t.template}</h2>
          <button type="button" className="icon" aria-label={message(lang, 'close')} onClick={onClose}>
            <X />
          </button>
        </div>
        <p className="muted">{t.templateSub}</p>
        <div className="template-scroll">
          {templateGroups.map((group) => {
            const members = templates.filter((template) => template.group === group.id);
            if (members.length === 0) return null;
            return (
              <section key={group.id} className="template-group">
                <h3 lang={textLang} dir="auto">
                  {group.name[column]}
                </h3>
                <div className="template-grid">
                  {members.map((template) => (
                    <button key={template.id} type="button" className="tpl" onClick={() => choose(template)}>
                      <BookOpen size={24} aria-hidden="true" />
                      <strong lang={textLang} dir="auto">
                        {template.name[column]}
                      </strong>
                      <span className="muted" lang={textLang} dir="auto">
                        {template.desc[column]}
                      </span>
                      <ArrowUpRight size={16} aria-hidden="true" />
                    </button>
                  ))}
                </div>
              </section>
            );
          })}
        </div>
      </div>
    </div>
  );
}
