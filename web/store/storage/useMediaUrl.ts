// Turns a media reference into an address an <img> or <audio> can show,
// revoking each object URL once its reference or its component is gone.
import { useEffect, useState } from 'react';
import { getMedia } from './media';
import type { MediaRef } from '../records';

export interface MediaUrlState {
  url: string | undefined;
  loading: boolean;
}

interface Loaded {
  id: string;
  url: string | undefined;
}

export function useMediaUrl(ref: MediaRef | null | undefined): MediaUrlState {
  const id = ref?.id;
  const [loaded, setLoaded] = useState<Loaded | null>(null);

  useEffect(() => {
    if (id === undefined) return;
    let current = true;
    let made: string | undefined;
    getMedia(id)
      .catch(() => undefined)
      .then((blob) => {
        if (!current) return;
        made = blob ? URL.createObjectURL(blob) : undefined;
        setLoaded({ id, url: made });
      });
    return () => {
      current = false;
      if (made !== undefined) URL.revokeObjectURL(made);
      // Forget the revoked address: were the reference to come back to this id, the old
      // result would otherwise match it again and show a dead URL.
      setLoaded(null);
    };
  }, [id]);

  // A result belongs to the reference it was read for; until the current
  // reference's blob arrives, the previous (already revoked) address is never shown.
  if (id === undefined) return { url: undefined, loading: false };
  if (loaded === null || loaded.id !== id) return { url: undefined, loading: true };
  return { url: loaded.url, loading: false };
}
