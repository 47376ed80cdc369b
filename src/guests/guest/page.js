'use strict';
(function () {
  const code = new URLSearchParams(location.search).get('k') || '';
  const query = '?k=' + encodeURIComponent(code);
  const byId = (id) => document.getElementById(id);
  const buttons = { 1: byId('up'), '-1': byId('down') };
  let status = null;
  let receivedAt = 0;
  let sending = false;
  // Why the page cannot reach the jukebox now; the buttons wait meanwhile.
  let trouble = '';
  const kOffline = 'Keine Verbindung zur Jukebox';
  const kUnreachable = 'Die Jukebox ist gerade nicht erreichbar';
  const kExpired = 'Zugangscode abgelaufen \u2013 bitte den QR-Code neu scannen';

  // Tag texts stand on one line: line and paragraph separators as spaces.
  const oneLine = (text) => String(text).replace(/[\r\n\u0085\u2028\u2029]/g, ' ');

  function duration(ms) {
    if (!(ms > 0)) return '—';
    const s = Math.floor(ms / 1000);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  function elapsedNow() {
    if (!status || status.paused) return status ? status.elapsed : 0;
    return Math.min(status.length, status.elapsed + (Date.now() - receivedAt));
  }

  function showTime() {
    if (!status) return;
    const elapsed = elapsedNow();
    byId('elapsed').textContent = duration(elapsed);
    byId('length').textContent = duration(status.length);
    const part = status.length > 0 ? Math.min(1, elapsed / status.length) : 0;
    byId('bar').style.width = (part * 100).toFixed(1) + '%';
  }

  // The title's picture, asked for once per run; none when it has none.
  function showCover(playing) {
    const cover = byId('cover');
    const wanted = playing && status.cover ? '/api/cover' + query + '&r=' + status.cover : '';
    if (cover.dataset.wanted === wanted) return;
    cover.dataset.wanted = wanted;
    cover.hidden = true;
    if (wanted) cover.src = wanted;
    else cover.removeAttribute('src');
  }

  // The guests' wishes: what waits, this guest's own, and whether a found
  // title may be wished now.
  function showWishes() {
    byId('wishing').hidden = !status.wishesOn;
    byId('myWish').textContent = status.myWish ? 'Dein Wunsch: ' + oneLine(status.myWish) : '';
    const waiting = (status.wishes || []).map((w) => {
      const item = document.createElement('li');
      const title = document.createElement('bdi');
      title.textContent = oneLine(w.title);
      const count = document.createElement('span');
      count.className = 'rated';
      count.textContent = '(' + w.count + ')';
      item.append(title, ' ', count);
      return item;
    });
    byId('wishes').replaceChildren(...waiting);
    for (const button of byId('found').querySelectorAll('button'))
      button.disabled = !status.wishesOn || Boolean(status.myWish) || trouble !== '';
  }

  function showStatus() {
    const playing = status.run !== 0;
    showCover(playing);
    showWishes();
    byId('title').textContent = playing ? oneLine(status.title) : 'Gerade läuft kein Titel';
    byId('rating').textContent = playing ? status.rating : '---';
    const voted = status.myVote !== 0;
    for (const [vote, button] of Object.entries(buttons)) {
      button.disabled = !playing || voted || sending || trouble !== '';
      button.classList.toggle('chosen', voted && String(status.myVote) === vote);
    }
    byId('mine').textContent = voted
      ? 'Deine Stimme: ' + (status.myVote > 0 ? 'Daumen hoch' : 'Daumen runter')
      : '';
    const list = byId('recent');
    const items = status.recent.map((t) => {
      const item = document.createElement('li');
      // Isolated, so a right-to-left title cannot reorder its rating.
      const title = document.createElement('bdi');
      title.textContent = oneLine(t.title);
      item.append(title, ' ');
      const rating = document.createElement('span');
      rating.className = 'rated';
      rating.textContent = t.rating;
      item.append(rating);
      return item;
    });
    list.replaceChildren(...items);
    showTime();
  }

  function showTrouble(text) {
    trouble = text;
    byId('message').textContent = text;
    document.body.dataset.trouble = text ? 'yes' : '';
    if (status) showStatus();
  }

  // Why a request failed: the code no longer holds (403), or the jukebox
  // does not answer while the phone is online.
  function failed(statusCode) {
    if (statusCode === 429) return; // too many asks: the next one tells
    if (statusCode === 403) return showTrouble(kExpired);
    showTrouble(statusCode === 0 && navigator.onLine === false ? kOffline : kUnreachable);
  }

  function take(next) {
    if (trouble) showTrouble('');
    if (status && next.run !== status.run) byId('message').textContent = '';
    status = next;
    receivedAt = Date.now();
    document.body.dataset.run = String(status.run);
    showStatus();
  }

  async function poll() {
    try {
      const response = await fetch('/api/status' + query, { cache: 'no-store' });
      if (!response.ok) return failed(response.status);
      take(await response.json());
      if (!events || events.readyState === EventSource.CLOSED) listen();
    } catch (e) {
      failed(0);
    }
  }

  // The server pushes each change; while its stream is not open the page
  // asks every two seconds instead.
  let polling = null;
  function startPolling() {
    if (polling === null) polling = setInterval(poll, 2000);
  }
  function stopPolling() {
    if (polling !== null) clearInterval(polling);
    polling = null;
  }
  // A stream the server refused stays closed: polling opens it again once
  // the jukebox answers.
  let events = null;
  function listen() {
    if (typeof EventSource !== 'function') return startPolling();
    if (events) events.close();
    events = new EventSource('/api/events' + query);
    events.onopen = stopPolling;
    events.onmessage = (e) => {
      try {
        take(JSON.parse(e.data));
      } catch (err) {
        /* a broken event waits for the next one */
      }
    };
    events.onerror = () => {
      startPolling();
      poll();
    };
  }

  async function vote(value) {
    if (!status || sending) return;
    sending = true;
    showStatus();
    try {
      const response = await fetch('/api/vote' + query, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ run: status.run, vote: value }),
      });
      const answer = await response.json().catch(() => ({}));
      if (!response.ok && !answer.error) failed(response.status);
      else byId('message').textContent = response.ok ? '' : answer.error;
    } catch (e) {
      failed(0);
    }
    sending = false;
    await poll();
  }

  byId('cover').addEventListener('load', (e) => { e.target.hidden = !e.target.getAttribute('src'); });
  byId('cover').addEventListener('error', (e) => { e.target.hidden = true; });
  async function search(event) {
    event.preventDefault();
    const text = byId('query').value.trim();
    if (text.length < 2) return;
    try {
      const response = await fetch('/api/search' + query + '&q=' + encodeURIComponent(text),
        { cache: 'no-store' });
      if (response.status === 429) {
        byId('message').textContent = 'Bitte etwas langsamer suchen';
        return;
      }
      if (!response.ok) return failed(response.status);
      const answer = await response.json();
      const items = answer.found.map((t) => {
        const item = document.createElement('li');
        const title = document.createElement('bdi');
        title.textContent = oneLine(t.title);
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'text';
        button.textContent = 'Wünschen';
        button.addEventListener('click', () => wish(t.id));
        item.append(title, button);
        return item;
      });
      if (!items.length) {
        const none = document.createElement('li');
        none.textContent = 'Kein Titel gefunden';
        items.push(none);
      }
      byId('found').replaceChildren(...items);
      if (status) showWishes();
    } catch (e) {
      failed(0);
    }
  }

  async function wish(id) {
    try {
      const response = await fetch('/api/wish' + query, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ id }),
      });
      const answer = await response.json().catch(() => ({}));
      if (response.ok) byId('found').replaceChildren();
      else if (!answer.error) failed(response.status);
      else byId('message').textContent = answer.error;
    } catch (e) {
      failed(0);
    }
    await poll();
  }

  byId('search').addEventListener('submit', search);
  byId('up').addEventListener('click', () => vote(1));
  byId('down').addEventListener('click', () => vote(-1));
  setInterval(showTime, 250);
  poll();
  listen();
})();
