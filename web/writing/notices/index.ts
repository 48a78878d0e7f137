// The writing view's notices above the editor: each gate draws its notice, fetched as a chunk of
// its own, only once there is something to show.
export { ConflictGate, DriveTrashGate, ReplacedChapterGate, TrashedOpenGate } from './noticeGates';
