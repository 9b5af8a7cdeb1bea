// An OSC receiver built on osc.js (npm `osc`): writes every bundle that
// arrives on the UDP port as one line of JSON (its messages, each with its
// address and typed arguments) until SIGTERM. Prints "listening" once ready.
//   node osc_receive.js TOOLS_DIR PORT OUT.jsonl
"use strict";
const fs = require("fs");
const path = require("path");
const [toolsDir, port, outPath] = process.argv.slice(2);
const osc = require(path.join(toolsDir, "node_modules", "osc"));

const out = fs.openSync(outPath, "w");
const udp = new osc.UDPPort({ localAddress: "127.0.0.1", localPort: Number(port), metadata: true });
const plain = (packet) =>
  packet.packets
    ? { bundle: packet.packets.map(plain) }
    : { address: packet.address, args: packet.args.map((a) => ({ type: a.type, value: a.value })) };
udp.on("bundle", (bundle) => fs.writeSync(out, JSON.stringify(plain(bundle).bundle) + "\n"));
udp.on("message", (message, timeTag, info) => {
  // Messages of a bundle arrive here too, after the bundle.
});
udp.on("error", (error) => {
  console.error(String(error));
  process.exit(1);
});
udp.on("ready", () => console.log("listening"));
process.on("SIGTERM", () => {
  fs.closeSync(out);
  process.exit(0);
});
udp.open();
