// The contents tree's public face.
export { ContentsTree, DeferredContents } from './ContentsTree';
