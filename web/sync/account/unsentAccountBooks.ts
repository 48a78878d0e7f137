// The books the account sync could not send on its last tries, for the account icon and dialog.
import { createUnsentBooks } from '../unsentBooks';

export const unsentAccountBooks = createUnsentBooks();
