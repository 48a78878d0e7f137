// The side panel's public face: its lazy handle and the tab names.
export type { PanelTab } from './SidePanel';
export { SidePanel } from './laterParts';
