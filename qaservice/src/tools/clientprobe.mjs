// Tools for the MCP client's own tests: a read that counts how often the server really ran it (so tests can tell a
// shared answer from a new request), with an optional delay and error flag, and a write that counts too.
import { setTimeout as sleep } from 'node:timers/promises';

import { z } from 'zod';

const counts = new Map();

export function resetCounts() {
  counts.clear();
}

function bump(name) {
  const next = (counts.get(name) ?? 0) + 1;
  counts.set(name, next);
  return next;
}

export function register(server, { state }) {
  if (!state.clientProbeResetHooked) {
    state.clientProbeResetHooked = true;
    state.onReset(resetCounts);
  }
  server.registerTool(
    'read_client_probe',
    {
      description: 'Counts its runs per topic; waits delayMs first; marks the result as an error when asked.',
      inputSchema: {
        topic: z.string(),
        delayMs: z.number().int().min(0).max(60000).optional(),
        fail: z.boolean().optional(),
        extra: z.any().optional(),
      },
    },
    async ({ topic, delayMs, fail }) => {
      if (delayMs) await sleep(delayMs);
      const runs = bump(`read:${topic}`);
      return { content: [{ type: 'text', text: `${topic} run ${runs}` }], isError: fail === true };
    },
  );
  server.registerTool(
    'start_client_probe',
    {
      description: 'A write: counts its runs; waits delayMs first.',
      inputSchema: { topic: z.string(), delayMs: z.number().int().min(0).max(60000).optional() },
    },
    async ({ topic, delayMs }) => {
      if (delayMs) await sleep(delayMs);
      const runs = bump(`write:${topic}`);
      return { content: [{ type: 'text', text: `${topic} write ${runs}` }] };
    },
  );
}
