#!/usr/bin/env node
// The MathJax peer of bench_mathml: converts the MathML of the file named
// by argv[2] to SVG, once to warm up and then argv[3] times, and prints
// the milliseconds of one conversion. MathJax (the npm package
// mathjax-full, 3.x) comes from NODE_PATH.

const fs = require('fs');
const {mathjax} = require('mathjax-full/js/mathjax.js');
const {MathML} = require('mathjax-full/js/input/mathml.js');
const {SVG} = require('mathjax-full/js/output/svg.js');
const {liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js');

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const doc = mathjax.document('', {InputJax: new MathML(), OutputJax: new SVG({fontCache: 'none'})});
const source = fs.readFileSync(process.argv[2], 'utf8');
const runs = Number(process.argv[3] || 10);

let out = doc.convert(source, {em: 16, ex: 8, containerWidth: 800});
const start = process.hrtime.bigint();
for (let i = 0; i < runs; i++)
  out = doc.convert(source, {em: 16, ex: 8, containerWidth: 800});
const ms = Number(process.hrtime.bigint() - start) / 1e6 / runs;
if (!adaptor.outerHTML(out).includes('<svg')) process.exit(1);
console.log(ms.toFixed(4));
