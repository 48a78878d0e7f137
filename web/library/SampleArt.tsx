import { BookOpen, Compass, FlaskConical, GraduationCap, Lightbulb, type LucideIcon } from 'lucide-react';

const sampleIcons: Record<string, LucideIcon> = {
  wayfarer: Compass,
  textbook: GraduationCap,
  guide: Lightbulb,
  article: FlaskConical,
};

/**
 * The picture on a sample's cover. The two literary samples at the head of the shelf are drawn
 * (a suitcase, a road); the others show an icon chosen by the sample's id.
 */
export function SampleArt({ position, id }: { position: number; id: string }) {
  if (position === 0) {
    return (
      <svg className="cover-art suitcase-art" aria-hidden="true" width="70" height="45" viewBox="0 0 70 45">
        <g fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinejoin="round">
          <rect x="2" y="12" width="66" height="31" rx="4" />
          <path d="M25 12V6a3 3 0 0 1 3-3h14a3 3 0 0 1 3 3v6" />
          <path d="M14 12v31M56 12v31" />
        </g>
      </svg>
    );
  }
  if (position === 1) {
    return (
      <svg className="cover-art road-art" aria-hidden="true" width="70" height="90" viewBox="0 0 70 90">
        <g fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round">
          <path d="M31 4 4 88M39 4l27 84" />
          <path d="M35 10v8M35 28v11M35 50v14M35 75v13" />
        </g>
      </svg>
    );
  }
  const Icon = sampleIcons[id] ?? BookOpen;
  return <Icon className="cover-art" aria-hidden="true" size={48} strokeWidth={1.4} />;
}
