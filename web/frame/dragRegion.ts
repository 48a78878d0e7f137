/** The attribute that marks an element by which the window may be dragged. */
export const DRAG_REGION_ATTRIBUTE = 'data-quillborne-drag-region';

/**
 * Marks an element as a region by which the window is dragged. The desktop shell's own page script
 * listens for presses on marked elements (start dragging; the second press of a double click toggles
 * maximising), so the page only sets the mark: calling the window commands here as well would send
 * each one twice and a double click would maximise and restore at once. In a browser the mark is
 * inert. Only a press on the marked element itself counts, so buttons inside it keep working.
 */
export const dragRegionProps = { [DRAG_REGION_ATTRIBUTE]: '' } as const;
