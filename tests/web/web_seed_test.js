// The web build draws the same bars from a seed as the native build: the
// first two sets of several seeds, from the same program built both ways.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const {it} = require('node:test');

const seeds = ['0', '1', '1987', '2147483648', '4294967295'];

it('draws the same first sets from a seed as the native build', () => {
  const run = (command, args) => execFileSync(command, args, {encoding: 'utf8'});
  const native = run(process.env.SORTDEMO_FIRST_SETS_NATIVE, seeds);
  const web = run(process.execPath, [process.env.SORTDEMO_FIRST_SETS_WEB, ...seeds]);
  assert.equal(native.split('\n').length, seeds.length + 1, native);
  assert.equal(web, native);
});
