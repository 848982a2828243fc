// Records what Mustache.js renders for each case of cases.js into
// recorded.xml, which the template engine's tests compare with.
//   cd tests/data/templates/mustache && npm install && node record.js
const fs = require('fs');
const path = require('path');
const Mustache = require('mustache');
const cases = require('./cases.js');

const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
  .replace(/\n/g, '&#xA;');
let out = '<cases peer="mustache.js ' + require('mustache/package.json').version + '">\n';
for (const c of cases) {
  let r;
  try {
    r = Mustache.render(c.template, c.data);
  } catch (e) {
    r = 'ERROR: ' + e.message;
  }
  out += '  <case name="' + esc(c.name) + '" template="' + esc(c.template) + '" xml="' + esc(c.xml) + '"' +
    (c.deliberate ? ' deliberate="' + esc(c.deliberate) + '"' : '') + ' mustache="' + esc(r) + '"/>\n';
}
out += '</cases>\n';
fs.writeFileSync(path.join(__dirname, 'recorded.xml'), out);
