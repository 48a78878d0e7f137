// The front end's root: the boot that main.tsx starts. It composes every screen, and no folder
// imports it.
export { boot } from './boot';
