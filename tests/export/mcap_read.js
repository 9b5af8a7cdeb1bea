// Reads an MCAP export with the MCAP project's own reader (@mcap/core, zstd
// through @foxglove/wasm-zstd) and checks it against the long-form table of
// the same take: the summary (statistics, schemas, channels, chunk index)
// agrees with the messages read, every device has as many transforms as
// the table has rows where it is valid, the values are the table's, and the
// markers are there as logs. The checksums of the chunks and of the summary
// are checked by the reader, that of the data section here.
//   node mcap_read.js TOOLS_DIR FILE.mcap TABLE.csv MARKERS.json
// With "-" for the table and the markers only the summary and the message
// counts are checked (for files too large for a table, as the benchmark's).
"use strict";
const fs = require("fs");
const path = require("path");
const [toolsDir, mcapPath, tablePath, markersPath] = process.argv.slice(2);
const need = (name) => require(path.join(toolsDir, "node_modules", name));
const { McapIndexedReader, McapStreamReader } = need("@mcap/core");
const zstd = need("@foxglove/wasm-zstd");
const { crc32 } = need("@foxglove/crc");

const problems = [];
const check = (ok, text) => {
  if (!ok) problems.push(text);
};

// The table: rows of sample, time, device, role, x y z, qx qy qz qw, ...
function readTable(file) {
  const lines = fs.readFileSync(file, "utf8").split("\r\n").filter((l) => l !== "");
  const header = lines[0].split(",");
  const rows = [];
  for (const line of lines.slice(1)) {
    // Fields may be quoted (names with commas).
    const fields = [];
    let field = "", quoted = false;
    for (let i = 0; i < line.length; i++) {
      const c = line[i];
      if (quoted) {
        if (c === '"' && line[i + 1] === '"') { field += '"'; i++; }
        else if (c === '"') quoted = false;
        else field += c;
      } else if (c === '"') quoted = true;
      else if (c === ",") { fields.push(field); field = ""; }
      else field += c;
    }
    fields.push(field);
    const row = {};
    header.forEach((name, i) => (row[name] = fields[i]));
    rows.push(row);
  }
  return rows;
}

// The frame a device's name becomes: blanks as underscores.
const frameOf = (device) => device.replace(/ /g, "_");

async function main() {
  await zstd.isLoaded;
  const decompressHandlers = { zstd: (buffer, size) => zstd.decompress(buffer, Number(size)) };
  const bytes = fs.readFileSync(mcapPath);
  const readable = {
    size: async () => BigInt(bytes.length),
    read: async (offset, size) => bytes.subarray(Number(offset), Number(offset + size)),
  };
  const reader = await McapIndexedReader.Initialize({ readable, decompressHandlers });
  const summaryOnly = tablePath === "-";
  const table = summaryOnly ? [] : readTable(tablePath);
  const markers = summaryOnly ? [] : JSON.parse(fs.readFileSync(markersPath, "utf8"));

  // What the table says each frame gets: a transform wherever it is valid
  // and finite.
  const expected = new Map();
  const expectedRows = new Map();
  for (const row of table) {
    const valid = row.position_valid === "1" || row.orientation_valid === "1";
    const values = ["x", "y", "z", "qx", "qy", "qz", "qw"].map((k) => Number(row[k]));
    if (!valid || !values.every(Number.isFinite)) continue;
    const topic = "/" + frameOf(row.device);
    expected.set(topic, (expected.get(topic) ?? 0) + 1);
    if (!expectedRows.has(topic)) expectedRows.set(topic, []);
    expectedRows.get(topic).push({ time: Number(row.time), values });
  }

  const stats = reader.statistics;
  check(stats !== undefined, "no statistics in the summary");
  check(reader.chunkIndexes.length > 0, "no chunk index in the summary");
  check(reader.chunkIndexes.every((c) => c.compression === "zstd"), "a chunk is not zstd");
  const schemas = [...reader.schemasById.values()].map((s) => `${s.name}/${s.encoding}`).sort();
  const wantedSchemas = ["foxglove.FrameTransform/jsonschema"];
  if (markers.length > 0) wantedSchemas.push("foxglove.Log/jsonschema");
  check(summaryOnly || JSON.stringify(schemas) === JSON.stringify(wantedSchemas),
        `schemas ${schemas}`);
  for (const schema of reader.schemasById.values()) {
    const parsed = JSON.parse(new TextDecoder().decode(schema.data));
    check(parsed.title === schema.name, `schema ${schema.name} titled ${parsed.title}`);
  }

  const counts = new Map();
  const got = new Map();
  let total = 0, lastTime = -1n;
  for await (const message of reader.readMessages()) {
    const channel = reader.channelsById.get(message.channelId);
    check(channel.messageEncoding === "json", `${channel.topic} is ${channel.messageEncoding}`);
    check(message.logTime >= lastTime, `${channel.topic}: messages out of time order`);
    lastTime = message.logTime;
    const data = JSON.parse(new TextDecoder().decode(message.data));
    const ns = BigInt(data.timestamp.sec) * 1000000000n + BigInt(data.timestamp.nsec);
    check(ns === message.logTime, `${channel.topic}: timestamp ${ns} at log time ${message.logTime}`);
    counts.set(channel.topic, (counts.get(channel.topic) ?? 0) + 1);
    if (!summaryOnly || channel.topic === "/room") {
      if (!got.has(channel.topic)) got.set(channel.topic, []);
      got.get(channel.topic).push(data);
    }
    total++;
  }
  check(BigInt(total) === stats.messageCount, `${total} messages, statistics say ${stats.messageCount}`);
  check(stats.chunkCount === reader.chunkIndexes.length, "chunk count");
  check(stats.channelCount === reader.channelsById.size, "channel count");
  for (const [id, count] of stats.channelMessageCounts) {
    const topic = reader.channelsById.get(id).topic;
    check(BigInt(counts.get(topic) ?? 0) === count, `${topic}: statistics say ${count}`);
  }

  for (const [topic, want] of expected) {
    check(counts.get(topic) === want, `${topic}: ${counts.get(topic)} transforms, table has ${want}`);
  }
  for (const topic of summaryOnly ? [] : counts.keys()) {
    check(expected.has(topic) || topic === "/room" || topic === "/markers",
          `${topic} is no device of the table`);
  }
  // Every transform's values and time are the table's (floats read back
  // exactly), under the room.
  for (const [topic, rows] of expectedRows) {
    const messages = got.get(topic) ?? [];
    rows.forEach((row, i) => {
      const m = messages[i];
      if (!m) return;
      const values = [m.translation.x, m.translation.y, m.translation.z, m.rotation.x,
                      m.rotation.y, m.rotation.z, m.rotation.w];
      const same = values.every((v, k) => Math.fround(v) === Math.fround(row.values[k]));
      check(same, `${topic} message ${i}: ${values} against ${row.values}`);
      const seconds = m.timestamp.sec + m.timestamp.nsec / 1e9;
      check(Math.abs(seconds - row.time) < 1e-6, `${topic} message ${i}: time ${seconds}`);
      check(m.parent_frame_id === "room" && m.child_frame_id === topic.slice(1),
            `${topic}: frames ${m.parent_frame_id} -> ${m.child_frame_id}`);
    });
  }
  const room = got.get("/room") ?? [];
  check(room.length === 1 && room[0].parent_frame_id === "world", "the room is not placed once");

  const logs = got.get("/markers") ?? [];
  check(summaryOnly || logs.length === markers.length, `${logs.length} logs for ${markers.length} markers`);
  markers.forEach((marker, i) => {
    const log = logs[i];
    if (!log) return;
    check(log.message === marker.name, `marker ${i}: ${JSON.stringify(log.message)}`);
    const seconds = log.timestamp.sec + log.timestamp.nsec / 1e9;
    check(Math.abs(seconds - marker.time) < 1e-6, `marker ${i} at ${seconds}`);
  });

  // The whole file once more in order, the chunks' checksums checked, and
  // the data section's checksum.
  const stream = new McapStreamReader({ decompressHandlers, validateCrcs: true });
  stream.append(bytes);
  let streamed = 0, dataEnd;
  for (let record; (record = stream.nextRecord()); ) {
    if (record.type === "Message") streamed++;
    if (record.type === "DataEnd") dataEnd = record;
  }
  check(stream.done(), "the stream reader did not reach the end");
  check(streamed === total, `the stream reader read ${streamed} messages`);
  const footerAt = bytes.length - 8 - 29;
  const summaryStart = Number(bytes.readBigUInt64LE(footerAt + 9));
  const dataEndAt = summaryStart - 13;
  check(dataEnd && dataEnd.dataSectionCrc === crc32(bytes.subarray(0, dataEndAt)),
        "the data section's checksum");

  for (const p of problems.slice(0, 15)) console.error(p);
  console.log(`${total} messages on ${reader.channelsById.size} channels in ` +
              `${reader.chunkIndexes.length} chunks, ${problems.length} problems`);
  process.exit(problems.length ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
