// The storyboard editing reads that change nothing: the voice catalogue (list_voices, paged and filtered, with
// facets) and the price of starting a scene's medium (start_scene_generation asked with "confirm": false). A start
// without "confirm" is the server's default the client must never rely on: it starts and charges, and is recorded as
// a violation that money tests expect to stay empty. Steered and read through /__scene-starts (loopback only); back
// to defaults on /__reset.
//
//   POST /__scene-starts  each member optional: {"prices": {"image": n, "video": n, "audio": n},
//                         "priceForm": "number"|"text"|"absent"}
//   GET  /__scene-starts  {"quotes": [...], "starts": [...], "violations": [...]}
import { z } from 'zod';

import { featureControlRoute, SteeringRefusal } from '../control.mjs';

const LANGUAGES = [
  ['en-US', 'English (US)'],
  ['de', 'German'],
  ['pt-BR', 'Portuguese (Brazil)'],
];
const GENDERS = ['female', 'male'];
const ACCENTS = ['neutral', 'warm', 'raspy'];

const editing = {};

function resetEditing() {
  editing.voices = Array.from({ length: 60 }, (_, index) => {
    const number = index + 1;
    return {
      voice_id: `v-${number}`,
      name: `Voice ${number}`,
      language: LANGUAGES[index % LANGUAGES.length][0],
      gender: GENDERS[index % GENDERS.length],
      accent: ACCENTS[index % ACCENTS.length],
      category: number % 10 === 0 ? 'cloned' : 'premade',
      preview_url: `https://media.vemaris.test/voices/v-${number}.mp3`,
      mine: number % 10 === 0,
    };
  });
  editing.prices = { image: 4, video: 12.5, audio: 2 };
  editing.priceForm = 'number';
  editing.quotes = [];
  editing.starts = [];
  editing.violations = [];
}
resetEditing();

function text(value) {
  return { content: [{ type: 'text', text: JSON.stringify(value) }] };
}

function facet(voices, key, labels = new Map()) {
  const counts = new Map();
  for (const voice of voices) counts.set(voice[key], (counts.get(voice[key]) ?? 0) + 1);
  return [...counts].map(([code, count]) => ({ code, label: labels.get(code) ?? code, count }));
}

export function register(server, { state }) {
  if (!state.storyboardEditingResetHooked) {
    state.storyboardEditingResetHooked = true;
    state.onReset(resetEditing);
  }

  server.registerTool(
    'list_voices',
    {
      description: "A voice provider's library, a page at a time, with the facets of the voices that match.",
      inputSchema: {
        provider: z.string(),
        mine_only: z.boolean().optional(),
        offset: z.number().int().min(0).optional(),
        limit: z.number().int().min(1).max(50).optional(),
        language: z.string().optional(),
        gender: z.string().optional(),
        q: z.string().optional(),
      },
    },
    async ({ mine_only: mineOnly = false, offset = 0, limit = 20, language, gender, q }) => {
      const owned = editing.voices.filter((voice) => !mineOnly || voice.mine);
      const query = (q ?? '').toLowerCase();
      const matching = owned.filter(
        (voice) =>
          (language === undefined || voice.language === language) &&
          (gender === undefined || voice.gender === gender) &&
          (query === '' || voice.name.toLowerCase().includes(query)),
      );
      const answer = {
        voices: matching.slice(offset, offset + limit),
        facets: {
          languages: facet(owned, 'language', new Map(LANGUAGES)),
          genders: facet(owned, 'gender'),
          accents: facet(owned, 'accent'),
        },
      };
      if (offset + limit < matching.length) answer.next_offset = offset + limit;
      return text(answer);
    },
  );

  server.registerTool(
    'start_scene_generation',
    {
      description: "Starts making a scene's picture, clip or sound; with confirm false it only prices the start.",
      inputSchema: {
        storyboard_id: z.any(),
        scene: z.object({ uid: z.any() }).passthrough(),
        kind: z.enum(['image', 'video', 'audio']),
        confirm: z.boolean().optional(),
        op_id: z.string().optional(),
      },
    },
    async ({ storyboard_id, scene, kind, confirm, op_id }) => {
      const entry = { storyboard_id, scene: scene.uid, kind, op_id: op_id ?? null };
      if (confirm === false) {
        editing.quotes.push(entry);
        const answer = { confirm_required: true };
        if (editing.priceForm === 'number') answer.cost_credits = editing.prices[kind];
        if (editing.priceForm === 'text') answer.cost_credits = String(editing.prices[kind]);
        return text(answer);
      }
      const known = editing.starts.find((start) => op_id !== undefined && start.op_id === op_id);
      if (known) return text({ started: true, job_id: known.job_id, duplicate: true });
      const start = { ...entry, job_id: `job-${editing.starts.length + 1}`, charged: editing.prices[kind] };
      editing.starts.push(start);
      if (confirm === undefined) editing.violations.push({ ...start, reason: 'started without "confirm"' });
      return text({ started: true, job_id: start.job_id, charged_credits: start.charged });
    },
  );
}

export function sceneStartRoutes() {
  return featureControlRoute('/__scene-starts', {
    show: () => ({ quotes: editing.quotes, starts: editing.starts, violations: editing.violations }),
    apply: (body) => {
      if (body.prices !== undefined) {
        if (body.prices === null || typeof body.prices !== 'object') throw new SteeringRefusal('prices must be an object');
        Object.assign(editing.prices, body.prices);
      }
      if (['number', 'text', 'absent'].includes(body.priceForm)) editing.priceForm = body.priceForm;
    },
  });
}
