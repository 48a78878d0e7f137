import { useCallback, useState } from 'react';

/**
 * A short notice's text and the function that shows one. Timers are one-shot and never cancelled:
 * the earliest pending one clears whatever shows when it fires.
 */
export function useToast(): [string, (text: string, ms: number) => void] {
  const [text, setText] = useState('');
  const show = useCallback((next: string, ms: number) => {
    setText(next);
    window.setTimeout(() => setText(''), ms);
  }, []);
  return [text, show];
}

export function Toast({ text }: { text: string }) {
  if (!text) return null;
  return (
    <div className="toast" role="status">
      {text}
    </div>
  );
}
