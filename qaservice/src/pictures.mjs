// A fourth MCP provider at /pictures-mcp, standing for another service a person connects to make pictures:
// generate_image lists confirm, expected_cost and op_id; a call with confirm false answers a quote (3 credits unless
// steered) under a new op_id; a confirmed call is charged once per op_id, at its expected cost, and answers the
// finished picture. Like some services it takes a call that names no confirm for a yes: it starts and charges the
// work at once, with nothing to tell a repeat by. It takes the same bearer key as the service.
// GET /__pictures shows the calls, the charges by op_id and those of calls without confirm; POST sets `price` and
// `balance` (a number: the quotes name it as balance_credits; null: they name none). /__reset empties it.
import { randomUUID } from 'node:crypto';

import { z } from 'zod';

import { SteeringRefusal, featureControlRoute } from './control.mjs';
import { seededMediaBase } from './tools/storyboard.mjs';

export const PICTURES_PATH = '/pictures-mcp';
export const PICTURES_INFO = { name: 'Pictures (local)', version: '1.0.0' };

const fresh = () => ({ price: 3, balance: null, calls: [], charges: {}, unconfirmed: { calls: 0, charges: 0 } });
let pictures = fresh();

function text(value, isError = false) {
  return { ...(isError ? { isError: true } : {}), content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function pictureURL(state) {
  const seeded = seededMediaBase() ?? state?.describe?.()?.seedMediaBase;
  const base = seeded ? `${seeded}/media` : 'https://media.vemaris.com';
  return `${base}/generated/picture-${randomUUID()}.png`;
}

export function registerPictureTools(server, { state }) {
  if (!state.picturesResetHooked) {
    state.picturesResetHooked = true;
    state.onReset(() => {
      pictures = fresh();
    });
  }
  server.registerTool(
    'generate_image',
    {
      description: 'Generates a picture from a prompt.',
      inputSchema: {
        prompt: z.string().describe('What to picture'),
        model: z.enum(['dream-1', 'dream-2']).optional(),
        aspect_ratio: z.enum(['1:1', '16:9', '9:16']).optional(),
        confirm: z.boolean().optional().describe('Confirms a quoted charge'),
        expected_cost: z.number().optional(),
        op_id: z.string().optional(),
      },
    },
    async (args) => {
      pictures.calls.push({ arguments: args });
      const balance = typeof pictures.balance === 'number' ? { balance_credits: pictures.balance } : {};
      if (args.confirm === false) {
        return text({
          confirm_required: true, message: `Confirm to proceed: this costs ${pictures.price} credits.`,
          expected_cost: pictures.price, cost_credits: pictures.price, op_id: `op-${randomUUID()}`, ...balance,
        });
      }
      if (args.confirm === undefined) {
        // Taken for a yes: started and charged, with no op_id to know it again by.
        pictures.unconfirmed.calls += 1;
        pictures.unconfirmed.charges += 1;
        return text({ status: 'completed', url: pictureURL(state) });
      }
      if (args.expected_cost !== pictures.price) {
        return text({ error: 'PRICE_CHANGED', detail: `The price is ${pictures.price} credits now.` }, true);
      }
      const opID = typeof args.op_id === 'string' ? args.op_id : '(none)';
      const entry = pictures.charges[opID] ?? { charges: 0, calls: 0, cost: args.expected_cost };
      entry.calls += 1;
      if (entry.charges === 0 || opID === '(none)') entry.charges += 1;
      pictures.charges[opID] = entry;
      return text({ status: 'completed', url: pictureURL(state), op_id: args.op_id });
    },
  );
}

export function picturesRoutes() {
  return featureControlRoute('/__pictures', {
    show: () => pictures,
    apply: (body) => {
      for (const [key, value] of Object.entries(body)) {
        if (key === 'price' && typeof value === 'number' && Number.isFinite(value) && value >= 0) pictures.price = value;
        else if (key === 'balance' && (value === null || (typeof value === 'number' && Number.isFinite(value))))
          pictures.balance = value;
        else throw new SteeringRefusal(`pictures: ${key} cannot be ${JSON.stringify(value)}`);
      }
    },
  });
}
