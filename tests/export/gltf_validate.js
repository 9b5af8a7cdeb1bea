// Validates one .glb file with the Khronos glTF Validator and prints its
// report's counts and messages as one JSON line.
// Usage: node gltf_validate.js VALIDATOR_MODULE_DIR FILE.glb
'use strict';
const fs = require('fs');
const validator = require(process.argv[2]);

const data = new Uint8Array(fs.readFileSync(process.argv[3]));
validator.validateBytes(data, {maxIssues: 50}).then(
    (report) => {
      const issues = report.issues;
      console.log(JSON.stringify({
        errors: issues.numErrors,
        warnings: issues.numWarnings,
        messages: issues.messages.map((m) => `${m.code} ${m.pointer || ''}: ${m.message}`),
      }));
    },
    (error) => {
      console.error(String(error));
      process.exit(1);
    });
