// The peer of the template benchmark: Mustache.js renders the same
// template over the same N rows, timed inside this process after a warm-up
// render; prints the milliseconds of one render.
//   node mustache_peer.js <folder with node_modules/mustache> <rows> <repeats>
const path = require('path');
const Mustache = require(path.resolve(process.argv[2], 'node_modules', 'mustache'));
const n = Number(process.argv[3]);
const repeats = Number(process.argv[4] || 5);
const rows = [];
for (let i = 0; i < n; ++i)
  rows.push({ ID: String(i), NAME: 'Customer ' + i + ' & Co', CITY: i % 3 ? 'Oslo' : 'Bergen', AMOUNT: String(i * 1.25) });
const data = { title: 'Sales', rows };
const template = '<h1>{{title}}</h1><table>{{#rows}}<tr><td>{{ID}}</td><td>{{NAME}}</td><td>{{CITY}}</td>' +
  '<td>{{AMOUNT}}</td></tr>{{/rows}}</table>';
Mustache.parse(template);
let out = Mustache.render(template, data);
const start = process.hrtime.bigint();
for (let r = 0; r < repeats; ++r)
  out = Mustache.render(template, data);
const ms = Number(process.hrtime.bigint() - start) / 1e6 / repeats;
process.stdout.write(ms.toFixed(3) + ' ' + out.length + '\n');
