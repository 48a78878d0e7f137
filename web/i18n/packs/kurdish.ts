// The Kurdish message pack: a module of its own so that it loads only when Kurdish is chosen.
export { ku } from '../catalogue/ku';
