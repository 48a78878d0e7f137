import { lazyPart } from '../frame';
import { loadDriveCard } from '../sync/drive';

/** The Drive card in the account dialog; the dialog's own loader fetches it beside the dialog. */
export const DriveCard = lazyPart(loadDriveCard, (module) => module.DriveCard);
