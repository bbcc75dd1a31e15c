// The set-up the stand-in's own checks share: the service in process on a free port of 127.0.0.1, and the SDK's
// real client against it. Holds no tests itself.
import http from 'node:http';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { createApp } from '../src/app.mjs';

export async function startService({ key = 'test-key', describe = () => ({ name: 'test' }) } = {}) {
  const service = createApp({ key, describe });
  const server = http.createServer(service.app);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { service, server, base: `http://127.0.0.1:${server.address().port}` };
}

export async function stopService({ service, server }) {
  service.state.reset();
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

export async function connectClient(url, key, name) {
  const client = new Client({ name, version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${key}` } },
  });
  await client.connect(transport);
  return { client, transport };
}
