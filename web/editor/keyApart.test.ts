import { describe, expect, it } from 'vitest';
import { keepsApart, wouldJoin } from './keyApart';

describe('whether a key typed on would join what stands before the caret', () => {
  it.each([
    ['a letter after a word', 'keeper', 'q', true],
    ['a digit after a number', '1234', '5', true],
    ['a letter after a sentence', 'stairs.', 'T', true],
    ['a letter after a closing bracket', '(the lamp)', 'a', true],
    ['a letter after a closing quote', 'said “yes”', 'h', true],
    ['an Arabic letter after an Arabic word', 'الفنار', 'ب', true],
    ['a Cyrillic letter after a Cyrillic word', 'маяк', 'о', true],
    ['a space after a word', 'keeper', ' ', false],
    ['a stop after a word', 'keeper', '.', false],
    ['a letter after a space', 'keeper ', 'q', false],
    ['a letter after a line break', 'keeper\n', 'q', false],
    ['a letter after an opening bracket', '(', 'q', false],
    ['a letter at the very start', '', 'q', false],
    ['a Japanese character after Japanese text, which has no spaces between words', '灯台', 'の', false],
  ])('%s: %s', (_case, before, typed, joins) => {
    expect(wouldJoin(before, typed)).toBe(joins);
  });
});

describe('whether the first key typed on is kept apart from the word before the caret', () => {
  it.each([
    ['at the end of a word, before a space', 'keeper', 'q', ' climbed', true],
    ['at the end of a sentence, before a line break', 'stairs.', 'T', '\nThe', true],
    ['at the end of the text', 'keeper', 'q', '', true],
    ['inside a word', 'te', 'M', 'n.', false],
    ['inside a number', '12', '5', '34', false],
    ['inside an Arabic word', 'الف', 'ب', 'نار', false],
    ['before a word that follows a stop with no space', 'stairs.', 'T', 'The', false],
    ['at the end of a word, before a stop', 'keeper', 'q', '.', true],
  ])('%s', (_case, before, typed, after, apart) => {
    expect(keepsApart(before, typed, after)).toBe(apart);
  });
});
