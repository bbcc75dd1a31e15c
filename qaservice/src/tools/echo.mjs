// echo: returns the text it was given, the simplest round trip through tools/call.
import { z } from 'zod';

export function register(server) {
  server.registerTool(
    'echo',
    {
      title: 'Echo',
      description: 'Returns the given text unchanged.',
      inputSchema: { text: z.string().describe('Text to send back') },
    },
    async ({ text }) => ({ content: [{ type: 'text', text }] }),
  );
}
