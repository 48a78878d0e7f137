// The Arabic message pack: a module of its own so that it loads only when Arabic is chosen.
export { ar } from '../catalogue/ar';
