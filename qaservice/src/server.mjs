// Starts the stand-in on 127.0.0.1 only: one plain http and one https listener (ports chosen free unless given),
// then writes the ready file <state>/ready.json that scripts and tests read the ports from.
//
//   node src/server.mjs --state DIR --key-file FILE --tls-dir DIR [--http-port N] [--https-port N] [--name NAME]
//                       [--seed] [--seed-media http|https]
//
// --seed starts with the seeded account (src/seed.mjs). --seed-media names the listener its media links point at
// (and a later POST /__seed's, by default): https (the default; only a test build trusts the test CA) or http, for a
// program that talks to the stand-in over plain http on 127.0.0.1.
import { readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { createApp, MCP_PATH } from './app.mjs';
import { attachCable } from './cable.mjs';
import { applySeed } from './seed.mjs';

const LOOPBACK = '127.0.0.1';

function fail(message) {
  console.error(`qaservice: ${message}`);
  process.exit(2);
}

function parsePort(text, option) {
  const port = Number(text ?? 0);
  if (!Number.isInteger(port) || port < 0 || port > 65535) fail(`${option} must be a port number`);
  return port;
}

const { values: options } = parseArgs({
  options: {
    state: { type: 'string' },
    'key-file': { type: 'string' },
    'tls-dir': { type: 'string' },
    'http-port': { type: 'string' },
    'https-port': { type: 'string' },
    name: { type: 'string', default: 'Vemaris (local)' },
    seed: { type: 'boolean', default: false },
    'seed-media': { type: 'string', default: 'https' },
  },
});
if (!options.state || !options['key-file'] || !options['tls-dir']) fail('--state, --key-file and --tls-dir are required');

const stateDir = path.resolve(options.state);
const keyFile = path.resolve(options['key-file']);
const tlsDir = path.resolve(options['tls-dir']);
const caFile = path.join(tlsDir, 'ca.pem');
const key = readFileSync(keyFile, 'utf8').trim();
if (!key) fail(`the key file ${keyFile} is empty`);
const httpPort = parsePort(options['http-port'], '--http-port');
const httpsPort = parsePort(options['https-port'], '--https-port');
if (!['http', 'https'].includes(options['seed-media'])) fail('--seed-media must be http or https');

let ready = null;
const { app, state } = createApp({ key, describe: () => ready, stateDir });

const httpServer = http.createServer(app);
const httpsServer = https.createServer(
  { key: readFileSync(path.join(tlsDir, 'server-key.pem')), cert: readFileSync(path.join(tlsDir, 'server.pem')) },
  app,
);

// Idle connections stay open as long as a hosted service keeps them. Node's own five seconds close them while a
// slow client may be sending its next request on them, and a request that may cost credits is not sent twice.
for (const server of [httpServer, httpsServer]) {
  server.keepAliveTimeout = 65_000;
  server.headersTimeout = 66_000;
}

attachCable(httpServer, state, key);
attachCable(httpsServer, state, key);

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, LOOPBACK, () => resolve(server.address().port));
  });
}

const readyFile = path.join(stateDir, 'ready.json');

try {
  const [boundHttp, boundHttps] = await Promise.all([listen(httpServer, httpPort), listen(httpsServer, httpsPort)]);
  ready = {
    pid: process.pid,
    httpPort: boundHttp,
    httpsPort: boundHttps,
    httpBase: `http://${LOOPBACK}:${boundHttp}`,
    httpsBase: `https://${LOOPBACK}:${boundHttps}`,
    mcpPath: MCP_PATH,
    seedMediaBase: options['seed-media'] === 'http' ? `http://${LOOPBACK}:${boundHttp}` : `https://${LOOPBACK}:${boundHttps}`,
    caFile,
    keyFile,
    name: options.name,
  };
} catch (error) {
  fail(`cannot listen: ${error.message}`);
}

// Seeded before the ready file exists, so nobody reaches the stand-in before its seed is in place.
if (options.seed) {
  const counts = applySeed(ready.seedMediaBase, state);
  console.log(`qaservice: seeded ${JSON.stringify(counts)}`);
}

// Written whole and renamed into place, so a reader never sees half a file.
const partial = `${readyFile}.${process.pid}.tmp`;
writeFileSync(partial, `${JSON.stringify(ready, null, 2)}\n`);
renameSync(partial, readyFile);
console.log(`qaservice: ready on ${ready.httpBase} and ${ready.httpsBase}`);

let stopping = false;
function stop(signal) {
  if (stopping) return;
  stopping = true;
  console.log(`qaservice: stopping (${signal})`);
  try {
    const current = JSON.parse(readFileSync(readyFile, 'utf8'));
    if (current.pid === process.pid) rmSync(readyFile, { force: true });
  } catch {
    // Already gone or replaced by another instance: nothing of ours to remove.
  }
  for (const server of [httpServer, httpsServer]) {
    server.close();
    server.closeAllConnections();
  }
  // Open event streams must not keep the process alive past a stop.
  setTimeout(() => process.exit(0), 2000).unref();
}
process.on('SIGTERM', () => stop('SIGTERM'));
process.on('SIGINT', () => stop('SIGINT'));
