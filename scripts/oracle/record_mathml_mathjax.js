#!/usr/bin/env node
// Records MathJax's boxes of the elements with ids in the MathML corpus
// (tests/data/mathml/corpus.json) into tests/data/mathml/mathjax.json, or
// of another corpus of that folder into a file named there:
//   record_mathml_mathjax.js templates.json templates-mathjax.json
//
// MathJax (the npm package mathjax-full, 3.x) is not a dependency of the
// project: install it anywhere and name its node_modules folder:
//   npm install --prefix DIR mathjax-full@3
//   NODE_PATH=DIR/node_modules scripts/oracle/record_mathml_mathjax.js
//
// Each element's box comes from MathJax's own layout: the wrapper's
// height, depth and width, written onto its SVG group as the formula is
// typeset, and the group's place from the transforms of the groups that
// hold it. Lengths are CSS pixels at a font size of 26 px, y downwards,
// origin on the formula's baseline at its left end; "baseline" is the
// element's own baseline, "size" its font size.


const fs = require('fs');
const path = require('path');
const {mathjax} = require('mathjax-full/js/mathjax.js');
const {MathML} = require('mathjax-full/js/input/mathml.js');
const {SVG} = require('mathjax-full/js/output/svg.js');
const {SVGWrapper} = require('mathjax-full/js/output/svg/Wrapper.js');
const {liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js');

const EM = 26;
const root = path.join(__dirname, '..', '..', 'tests', 'data', 'mathml');
const [corpusName = 'corpus.json', outName = 'mathjax.json'] = process.argv.slice(2);
const corpus = JSON.parse(fs.readFileSync(path.join(root, path.basename(corpusName)), 'utf8'));

const standard = SVGWrapper.prototype.standardSVGnode;
SVGWrapper.prototype.standardSVGnode = function (parent) {
  const g = standard.call(this, parent);
  const b = this.getBBox();
  this.adaptor.setAttribute(g, 'data-box', [b.h, b.d, b.w].join(' '));
  return g;
};

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const doc = mathjax.document('', {InputJax: new MathML(), OutputJax: new SVG({fontCache: 'none'})});

// [a b c d e f] of an SVG matrix.
function multiply(m, n) {
  return [m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1], m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]];
}

function parseTransform(t) {
  let m = [1, 0, 0, 1, 0, 0];
  if (!t) return m;
  const re = /(translate|scale|matrix)\(([^)]*)\)/g;
  let k;
  while ((k = re.exec(t))) {
    const v = k[2].split(/[\s,]+/).filter(Boolean).map(Number);
    if (k[1] === 'translate') m = multiply(m, [1, 0, 0, 1, v[0], v[1] || 0]);
    else if (k[1] === 'scale') m = multiply(m, [v[0], 0, 0, v.length > 1 ? v[1] : v[0], 0, 0]);
    else m = multiply(m, v);
  }
  return m;
}

function walk(node, m, out) {
  if (adaptor.kind(node) === '#text') return;
  const here = multiply(m, parseTransform(adaptor.getAttribute(node, 'transform')));
  const cls = (adaptor.getAttribute(node, 'class') || '').split(/\s+/).find((c) => c.startsWith('qz-'));
  const id = cls ? cls.slice(3) : '';
  const box = adaptor.getAttribute(node, 'data-box');
  if (id && box) {
    const [h, d, w] = box.split(' ').map(Number);
    // Below the formula's flip the group's own y axis points up: its
    // matrix maps it to the picture's, which points down.
    const px = (v) => Math.round(v * EM / 1000 * 1000) / 1000;
    const x = here[4], y = here[5];
    out[id] = {
      left: px(x), right: px(x + here[0] * w * 1000),
      top: px(y + here[3] * h * 1000), bottom: px(y - here[3] * d * 1000), baseline: px(y),
      size: Math.round(Math.abs(here[0]) * EM * 1000) / 1000,
    };
  }
  for (const c of adaptor.childNodes(node)) walk(c, here, out);
}

const result = {};
for (const c of corpus) {
  // MathJax moves an element with an id to its top (for links to it), so
  // the elements are told apart by a class instead.
  const mml = c.peer.replace(/ id='([^']*)'/g, " class='qz-$1'");
  const container = doc.convert(mml, {display: false, em: EM, ex: EM / 2, containerWidth: 2000});
  const svg = adaptor.firstChild(container);
  const out = {};
  for (const g of adaptor.childNodes(svg)) walk(g, [1, 0, 0, 1, 0, 0], out);
  result[c.name] = out;
}
fs.writeFileSync(path.join(root, path.basename(outName)), JSON.stringify(result, null, 1) + '\n');
console.log(Object.keys(result).length, 'formulas recorded with MathJax', require('mathjax-full/package.json').version);
