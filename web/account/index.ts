// The account screens' public face: the account icon and its status, the dialog's open flag and
// lazy handle, the desktop approval dialog and the sync notices other screens show.
export { AccountIcon } from './AccountIcon';
export { DesktopApprovalDialog } from './DesktopApprovalDialog';
export { GuestBooksNotice } from './guestBooksGate';
export { setAccountDialogOpen, useAccountDialogOpen } from './accountDialogState';
export {
  useDriveStatus,
  useUnsentAccountLines,
  useUnsentDriveLines,
  writingAccountIcon,
} from './accountStatus';
export { bookRemovedText } from './bookRemovedTexts';
export { accountButtonTitle } from './desktopSignInTexts';
export { AccountDialog } from './laterParts';
