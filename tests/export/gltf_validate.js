// Validates .glb files with the Khronos glTF Validator and prints, for each
// file in order, its report's counts and messages as one JSON line.
// Usage: node gltf_validate.js VALIDATOR_MODULE_DIR FILE.glb...
'use strict';
const fs = require('fs');
const validator = require(process.argv[2]);

async function main() {
  for (const file of process.argv.slice(3)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)),
                                                 {maxIssues: 50});
    const issues = report.issues;
    console.log(JSON.stringify({
      errors: issues.numErrors,
      warnings: issues.numWarnings,
      messages: issues.messages.map((m) => `${m.code} ${m.pointer || ''}: ${m.message}`),
    }));
  }
}

main().catch((error) => {
  console.error(String(error));
  process.exit(1);
});
