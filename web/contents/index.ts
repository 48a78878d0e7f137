// The contents tree's public face.
export { ContentsTree } from './ContentsTree';
