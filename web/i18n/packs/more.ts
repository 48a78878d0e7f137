// The five remaining packs travel together: one load brings all of them, each is taken on demand.
export { ota } from '../catalogue/ota';
export { de } from '../catalogue/de';
export { fr } from '../catalogue/fr';
export { ru } from '../catalogue/ru';
export { ja } from '../catalogue/ja';
