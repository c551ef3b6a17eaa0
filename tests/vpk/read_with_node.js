// Reads a VPK package with the npm "vpk" parser (an implementation independent
// of Kestrel's) and prints its version and every file with size and MD5 as JSON.
// Usage: node read_with_node.js <npm prefix holding node_modules/vpk> <package>
'use strict';
const crypto = require('crypto');
const path = require('path');

const [prefix, packagePath] = process.argv.slice(2);
const VPK = require(path.join(prefix, 'node_modules', 'vpk'));

const vpk = new VPK(packagePath);
if (!vpk.isValid()) {
    console.error('not a valid VPK package');
    process.exit(2);
}
vpk.load();
const files = {};
for (const name of vpk.files) {
    const data = vpk.getFile(name); // throws when the CRC does not match
    files[name] = { size: data.length, md5: crypto.createHash('md5').update(data).digest('hex') };
}
process.stdout.write(JSON.stringify({ version: vpk.header.version, files }));
