// Tavrel's built-in launch page: a checklist, a short countdown, lift-off,
// and a quiet orbit for the length of the focus session. Embedded, it speaks
// tagged messages with the planner; opened on its own, it keeps its own clock.
(function () {
  "use strict";

  var TAG = 1;
  var COUNTDOWN_S = 5;

  // ---- Query -------------------------------------------------------------

  var query = new URLSearchParams(location.search);
  var embedded = query.get("embed") === "1" && window.parent !== window;
  var minutes = positive(Number(query.get("min")), 25);
  var totalSec = minutes * 60;
  var title = (query.get("title") || "").trim() || "专注任务";
  var subject = (query.get("subject") || "").trim();
  var tint = /^[0-9a-fA-F]{6}$/.test(query.get("color") || "")
    ? "#" + query.get("color")
    : "#7D7BFF";
  var seed = query.get("seed") || title;
  var topPx = Math.max(0, Math.min(400, Number(query.get("top")) || 0));

  function positive(n, fallback) {
    return Number.isFinite(n) && n > 0 ? n : fallback;
  }

  // ---- Messages ----------------------------------------------------------

  function post(type, members) {
    if (!embedded) return;
    var message = { tv: TAG, type: type };
    for (var k in members) message[k] = members[k];
    window.parent.postMessage(message, "*");
  }

  window.addEventListener("error", function (e) {
    post("error", { msg: String((e && e.message) || "script error") });
  });
  window.addEventListener("unhandledrejection", function (e) {
    post("error", { msg: String((e && e.reason) || "unhandled rejection") });
  });

  // ---- Seeded numbers (the same mission for the same item) ---------------

  function seeded(text) {
    var h = 1779033703 ^ text.length;
    for (var i = 0; i < text.length; i++) {
      h = Math.imul(h ^ text.charCodeAt(i), 3432918353);
      h = (h << 13) | (h >>> 19);
    }
    var s = h >>> 0;
    return function () {
      s = (s + 1831565813) >>> 0;
      var r = Math.imul(s ^ (s >>> 15), s | 1);
      r = (r + Math.imul(r ^ (r >>> 7), r | 61)) ^ r;
      return ((r ^ (r >>> 14)) >>> 0) / 4294967296;
    };
  }

  var rand = seeded(seed);
  var missionCode = "TV-" + String(100 + Math.floor(rand() * 900));
  var satNames = ["晨曦", "青禾", "萤火", "远帆", "星槎", "白鹭", "听潮", "拾光"];
  var satFamily = satNames[Math.floor(rand() * satNames.length)];
  var satCount = Math.max(1, Math.min(8, Math.round(minutes / 8)));
  var sats = [];
  for (var si = 0; si < satCount; si++) sats.push(satFamily + "-" + (si + 1));

  // Mission events, in seconds of focus. Short sessions squeeze them.
  var ascentSec = clamp(totalSec * 0.1, 3, 45);
  var separationSec = ascentSec * 0.55;
  var boosterHomeSec = separationSec + clamp(totalSec * 0.04, 1, 60);
  var orbitSec = ascentSec;
  var orbitCount = Math.max(1, Math.round(minutes / 6));
  var orbitPeriod = Math.max(1, (totalSec - orbitSec) / orbitCount);
  var deployAt = sats.map(function (_, i) {
    return totalSec * (0.2 + (0.65 * (i + 0.5)) / satCount);
  });

  function clamp(x, lo, hi) {
    return Math.max(lo, Math.min(hi, x));
  }
  function smooth(a, b, x) {
    var t = clamp((x - a) / (b - a), 0, 1);
    return t * t * (3 - 2 * t);
  }

  // ---- State ---------------------------------------------------------------

  var stage = "pre"; // pre, count, flight, end
  var clock = null; // {startedAt, pausedTotal, pausedAt, rate}
  var countFrom = 0;
  var finishedAt = null;
  var finalElapsed = 0;
  var early = false;
  var visible = !document.hidden;
  var reduced = window.matchMedia("(prefers-reduced-motion: reduce)");

  function elapsed(at) {
    if (finishedAt !== null) return finalElapsed;
    if (!clock) return 0;
    var end = clock.pausedAt !== null ? clock.pausedAt : at;
    return clamp(((end - clock.startedAt - clock.pausedTotal) / 1000) * clock.rate, 0, Infinity);
  }
  function paused() {
    return !!clock && clock.pausedAt !== null && finishedAt === null;
  }

  // ---- Page text -------------------------------------------------------------

  var $ = function (id) {
    return document.getElementById(id);
  };
  document.documentElement.style.setProperty("--tint", tint);
  document.documentElement.style.setProperty("--top", topPx + "px");
  $("mission-code").textContent = "任务 " + missionCode;
  $("mission-title").textContent = title;
  $("mission-meta").textContent =
    (subject ? subject + " · " : "") + fmtNumber(minutes) + " 分钟 · 载荷 " + satCount + " 颗卫星";
  document.title = "发射场 · " + title;

  function fmtNumber(n) {
    return String(Math.round(n * 10) / 10);
  }
  function fmtMet(sec) {
    var s = Math.floor(sec);
    var m = Math.floor(s / 60);
    return "T+ " + String(m).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0");
  }

  var marks = $("track-marks");
  var markEls = deployAt.map(function (at) {
    var el = document.createElement("span");
    el.style.left = ((at / totalSec) * 100).toFixed(2) + "%";
    marks.appendChild(el);
    return el;
  });

  Array.prototype.forEach.call(document.querySelectorAll(".check"), function (button) {
    button.addEventListener("click", function () {
      button.setAttribute(
        "aria-pressed",
        button.getAttribute("aria-pressed") === "true" ? "false" : "true",
      );
    });
  });
  $("go").addEventListener("click", startCountdown);

  // ---- Stages ----------------------------------------------------------------

  function show(name) {
    stage = name;
    ["pre", "count", "flight", "end"].forEach(function (id) {
      $(id).hidden = id !== name;
    });
  }

  var countTimer = 0;
  function startCountdown() {
    if (stage !== "pre") return;
    show("count");
    countFrom = Date.now();
    tickCountdown();
    countTimer = window.setInterval(tickCountdown, 100);
  }

  var lastShown = "";
  function tickCountdown() {
    var left = COUNTDOWN_S - (Date.now() - countFrom) / 1000;
    if (left <= 0) {
      window.clearInterval(countTimer);
      liftoff();
      return;
    }
    var text = String(Math.ceil(left));
    if (text !== lastShown) {
      lastShown = text;
      var num = $("count-num");
      num.textContent = text;
      num.classList.remove("is-tick");
      void num.offsetWidth;
      num.classList.add("is-tick");
    }
  }

  function liftoff() {
    // Until the planner's clock arrives, the run starts now.
    clock = { startedAt: Date.now(), pausedTotal: 0, pausedAt: null, rate: 1 };
    show("flight");
    post("liftoff", {});
    wake();
  }

  function finish(isEarly) {
    if (finishedAt !== null || stage === "pre" || stage === "count") return;
    var now = Date.now();
    finalElapsed = Math.min(totalSec, elapsed(now));
    finishedAt = now;
    early = isEarly;
    var report = buildReport();
    post("finished", { summary: report });
    if (!embedded) showEnd(report);
    updateHud(now);
    wake();
  }

  function deployedBy(sec) {
    return deployAt.filter(function (at) {
      return sec >= at;
    }).length;
  }
  function orbitsBy(sec) {
    return sec <= orbitSec ? 0 : Math.floor((sec - orbitSec) / orbitPeriod + 1e-9);
  }

  function buildReport() {
    var sec = finalElapsed;
    var recovered = !early ? "both" : sec >= boosterHomeSec ? "booster" : "none";
    return {
      code: missionCode,
      minutes: Math.round(sec / 60),
      early: early,
      recovered: recovered,
      sats: sats.slice(),
      deployed: early ? deployedBy(sec) : satCount,
      orbits: early ? orbitsBy(sec) : orbitCount,
      payload: title.slice(0, 60),
      patch: drawPatch(),
    };
  }

  function showEnd(report) {
    show("end");
    $("end-patch").src = report.patch;
    $("end-code").textContent = "TAVREL · " + report.code;
    $("end-title").textContent = early ? "任务提前结束" : "载荷已部署";
    $("end-meta").textContent =
      "卫星 " +
      report.deployed +
      " / " +
      report.sats.length +
      " 颗 · 绕地 " +
      report.orbits +
      " 圈";
  }

  // ---- Messages from the planner ---------------------------------------------

  window.addEventListener("message", function (event) {
    if (!embedded || event.source !== window.parent) return;
    var data = event.data;
    if (!data || typeof data !== "object" || data.tv !== TAG) return;
    if (data.type === "clock") {
      if (!Number.isFinite(data.startedAt) || !Number.isFinite(data.pausedTotal)) return;
      clock = {
        startedAt: data.startedAt,
        pausedTotal: data.pausedTotal,
        pausedAt: Number.isFinite(data.pausedAt) ? data.pausedAt : null,
        rate: Number.isFinite(data.rate) && data.rate > 0 ? data.rate : 1,
      };
      if (stage === "pre" || stage === "count") {
        window.clearInterval(countTimer);
        show("flight");
      }
      wake();
    } else if (data.type === "finish") {
      finish(data.early === true);
    } else if (data.type === "visibility") {
      visible = data.visible !== false;
      wake();
    }
  });

  document.addEventListener("visibilitychange", function () {
    visible = !document.hidden;
    wake();
  });

  window.addEventListener("keydown", function (event) {
    if (event.code === "Space") {
      if (stage === "flight") event.preventDefault();
      if (embedded) post("key", { code: "Space" });
      else if (stage === "flight") toggleLocalPause();
    } else if (event.key === "Escape") {
      post("key", { code: "Escape" });
    } else if (
      event.key === "Enter" &&
      stage === "pre" &&
      !(event.target instanceof HTMLButtonElement)
    ) {
      event.preventDefault();
      startCountdown();
    }
  });

  function toggleLocalPause() {
    if (!clock || finishedAt !== null) return;
    var now = Date.now();
    if (clock.pausedAt !== null) {
      clock.pausedTotal += now - clock.pausedAt;
      clock.pausedAt = null;
    } else {
      clock.pausedAt = now;
    }
    wake();
  }

  // ---- Status strip ------------------------------------------------------------

  function phaseText(sec) {
    if (finishedAt !== null)
      return early
        ? ["提前返航", "上面级离轨，返回着陆场"]
        : ["任务完成", "全部载荷已部署，两级均已回收"];
    if (sec < separationSec) return ["点火升空", "一级发动机全推力"];
    if (sec < orbitSec) return ["一级分离", sec < boosterHomeSec ? "助推器返场中" : "助推器已着陆"];
    var deployed = deployedBy(sec);
    for (var i = 0; i < deployAt.length; i++) {
      if (sec >= deployAt[i] && sec < deployAt[i] + Math.min(60, totalSec * 0.03))
        return ["部署卫星", sats[i] + " 已释放 · " + (i + 1) + " / " + satCount];
    }
    var lap = orbitsBy(sec) + 1;
    return [
      "绕地飞行 · 第 " + Math.min(lap, orbitCount) + " 圈",
      "已部署 " + deployed + " / " + satCount + " 颗 · " + title,
    ];
  }

  var lastHud = "";
  function updateHud(now) {
    if (stage !== "flight") return;
    var sec = elapsed(now);
    var text = phaseText(sec);
    var key = text[0] + text[1] + Math.floor(sec) + paused();
    if (key === lastHud) return;
    lastHud = key;
    $("phase").textContent = text[0];
    $("detail").textContent = text[1];
    $("met").textContent = fmtMet(sec);
    $("paused").hidden = !paused();
    $("track-fill").style.width = ((Math.min(sec, totalSec) / totalSec) * 100).toFixed(2) + "%";
    markEls.forEach(function (el, i) {
      el.classList.toggle("is-done", sec >= deployAt[i]);
    });
    if (!embedded && finishedAt === null && sec >= totalSec) finish(false);
  }

  // ---- Scene -------------------------------------------------------------------

  var canvas = $("sky");
  var ctx = canvas.getContext("2d");
  var W = 0;
  var H = 0;
  var dpr = 1;
  var sceneRand = seeded(seed + ":sky");
  var stars = [];
  for (var n = 0; n < 220; n++) {
    stars.push({
      x: sceneRand(),
      y: sceneRand(),
      r: 0.4 + sceneRand() * 1.1,
      a: 0.25 + sceneRand() * 0.6,
      p: sceneRand() * 6.28,
    });
  }
  var hills = [];
  for (var hI = 0; hI <= 12; hI++) hills.push(0.35 + sceneRand() * 0.65);
  var lights = [];
  for (var lI = 0; lI < 90; lI++)
    lights.push({ x: sceneRand(), d: sceneRand(), a: 0.3 + sceneRand() * 0.7 });

  function resize() {
    dpr = Math.min(2, window.devicePixelRatio || 1);
    W = window.innerWidth;
    H = window.innerHeight;
    canvas.width = Math.round(W * dpr);
    canvas.height = Math.round(H * dpr);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    wake();
  }
  window.addEventListener("resize", resize);

  function mix(a, b, t) {
    return a + (b - a) * t;
  }
  function rgb(c1, c2, t) {
    return (
      "rgb(" +
      Math.round(mix(c1[0], c2[0], t)) +
      "," +
      Math.round(mix(c1[1], c2[1], t)) +
      "," +
      Math.round(mix(c1[2], c2[2], t)) +
      ")"
    );
  }

  function draw(now) {
    var animate = !reduced.matches && visible && !paused() && finishedAt === null;
    var wall = animate ? now / 1000 : 0;
    var sec = stage === "flight" || stage === "end" ? elapsed(now) : 0;
    var counting =
      stage === "count" ? clamp((Date.now() - countFrom) / 1000 / COUNTDOWN_S, 0, 1) : 0;
    var rise = stage === "flight" || stage === "end" ? smooth(0, ascentSec, sec) : 0;
    var space = smooth(0.15, 0.85, rise);

    // Sky: dusk over the pad, turning to black space on the way up.
    var sky = ctx.createLinearGradient(0, 0, 0, H);
    sky.addColorStop(0, rgb([6, 11, 26], [2, 3, 8], space));
    sky.addColorStop(0.55, rgb([12, 28, 62], [3, 5, 12], space));
    sky.addColorStop(0.82, rgb([43, 74, 122], [4, 7, 16], space));
    sky.addColorStop(1, rgb([201, 138, 82], [6, 10, 22], space));
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, W, H);

    // Stars: faint at dusk, clear in orbit, drifting with the orbit.
    var drift = sec > orbitSec ? ((sec - orbitSec) / orbitPeriod) * 0.35 : 0;
    for (var i = 0; i < stars.length; i++) {
      var st = stars[i];
      var x = (((st.x - drift) % 1) + 1) % 1;
      var fade = mix(0.35 * (1 - st.y), 1, space);
      var tw = animate ? 0.75 + 0.25 * Math.sin(wall * 1.3 + st.p) : 1;
      ctx.globalAlpha = st.a * fade * tw;
      ctx.fillStyle = "#fff";
      ctx.beginPath();
      ctx.arc(x * W, st.y * H * 0.9, st.r, 0, 6.283);
      ctx.fill();
    }
    ctx.globalAlpha = 1;

    var groundY = H * 0.84 + rise * H * 1.4;
    var padX = W >= 760 ? W * 0.62 : W * 0.5;
    var size = clamp(H * 0.36, 150, 300);

    if (groundY < H + size) drawGround(groundY, padX, size, wall, counting, sec);
    drawEarth(sec, rise, wall);

    // The rocket climbs from the pad to a resting place above the strip, pitching over.
    var restY = H * 0.52;
    var padTop = groundY - size * 0.08;
    var y = rise > 0 ? mix(padTop, restY + size * 0.5, smooth(0, 0.35, rise)) : padTop;
    var x = mix(padX, W * 0.5, smooth(0.3, 1, rise));
    var tilt = smooth(0.25, 1, rise) * 1.25;
    var inOrbit = sec >= orbitSec;
    var bob = animate && inOrbit ? Math.sin(wall * 0.6) * 3 : 0;
    var burning =
      (stage === "count" && counting > 0.7) ||
      (stage === "flight" && finishedAt === null && sec < ascentSec);
    var thrust =
      stage === "count"
        ? smooth(0.7, 1, counting) * 0.5
        : 1 - smooth(ascentSec * 0.85, ascentSec, sec) * 0.8;

    // Exhaust trail during the climb.
    if (stage === "flight" && sec < ascentSec * 1.3 && rise > 0) {
      var trail = ctx.createLinearGradient(x, y, x, Math.min(H, groundY));
      trail.addColorStop(0, "rgba(255,214,160,0.55)");
      trail.addColorStop(1, "rgba(255,214,160,0)");
      ctx.strokeStyle = trail;
      ctx.lineWidth = size * 0.07 * (1 - smooth(ascentSec, ascentSec * 1.3, sec));
      ctx.beginPath();
      ctx.moveTo(x, y);
      ctx.lineTo(padX, Math.min(H + 40, groundY));
      ctx.stroke();
    }

    // The booster falls away after separation.
    if (sec >= separationSec && sec < separationSec + 6) {
      var f = (sec - separationSec) / 6;
      ctx.save();
      ctx.globalAlpha = 1 - f;
      ctx.translate(x - f * 60, y + f * size * 1.4);
      ctx.rotate(tilt + f * 0.8);
      drawBooster(size, false, 0, 0);
      ctx.restore();
    }

    ctx.save();
    ctx.translate(x, y + bob);
    ctx.rotate(tilt);
    var separated = sec >= separationSec;
    if (!separated) drawBooster(size, burning, thrust, wall);
    drawUpperStage(size, separated, separated && burning, thrust, wall);
    ctx.restore();

    // Satellites, drifting off behind the stage once released.
    for (var s = 0; s < deployAt.length; s++) {
      if (sec < deployAt[s]) continue;
      var age = sec - deployAt[s];
      var away = 1 - Math.exp(-age / 40);
      var sx = x - (40 + s * 18) * away * 3 - age * 0.05;
      var sy = y - size * 0.1 + (s % 2 ? -1 : 1) * (20 + s * 9) * away;
      drawSatellite(sx, sy + bob * 0.5, wall + s);
    }

    // Vignette keeps the edges calm under the planner's bar and the strip.
    var vig = ctx.createRadialGradient(
      W / 2,
      H / 2,
      Math.min(W, H) * 0.3,
      W / 2,
      H / 2,
      Math.max(W, H) * 0.75,
    );
    vig.addColorStop(0, "rgba(0,0,0,0)");
    vig.addColorStop(1, "rgba(0,0,0,0.45)");
    ctx.fillStyle = vig;
    ctx.fillRect(0, 0, W, H);
  }

  function drawGround(groundY, padX, size, wall, counting, sec) {
    // Distant hills, then the ground.
    ctx.fillStyle = "#070b16";
    ctx.beginPath();
    ctx.moveTo(0, groundY);
    for (var i = 0; i < hills.length; i++) {
      ctx.lineTo((i / (hills.length - 1)) * W, groundY - hills[i] * H * 0.05);
    }
    ctx.lineTo(W, groundY);
    ctx.closePath();
    ctx.fill();
    var glow = ctx.createLinearGradient(0, groundY - 30, 0, groundY);
    glow.addColorStop(0, "rgba(201,138,82,0)");
    glow.addColorStop(1, "rgba(201,138,82,0.18)");
    ctx.fillStyle = glow;
    ctx.fillRect(0, groundY - 30, W, 30);
    ctx.fillStyle = "#04060c";
    ctx.fillRect(0, groundY, W, H - groundY + size);

    // Pad and tower.
    var padTop = groundY - size * 0.08;
    ctx.fillStyle = "#10151f";
    ctx.fillRect(padX - size * 0.32, padTop, size * 0.64, size * 0.08);
    ctx.fillStyle = "#1b2230";
    ctx.fillRect(padX - size * 0.32, padTop, size * 0.64, 2);
    var tx = padX - size * 0.26;
    var th = size * 1.18;
    ctx.strokeStyle = "#1f2838";
    ctx.lineWidth = 2;
    ctx.strokeRect(tx - size * 0.05, padTop - th, size * 0.1, th);
    ctx.lineWidth = 1;
    ctx.beginPath();
    for (var yy = 0; yy < th; yy += size * 0.1) {
      ctx.moveTo(tx - size * 0.05, padTop - yy);
      ctx.lineTo(tx + size * 0.05, padTop - yy - size * 0.1);
      ctx.moveTo(tx + size * 0.05, padTop - yy);
      ctx.lineTo(tx - size * 0.05, padTop - yy - size * 0.1);
    }
    ctx.stroke();
    // The service arm swings back at the countdown.
    var armOpen = stage === "pre" ? 0 : 1;
    ctx.strokeStyle = "#2a3447";
    ctx.lineWidth = 3;
    ctx.beginPath();
    ctx.moveTo(tx + size * 0.05, padTop - th * 0.78);
    ctx.lineTo(
      tx + size * 0.05 + size * mix(0.16, 0.07, armOpen),
      padTop - th * mix(0.78, 0.86, armOpen),
    );
    ctx.stroke();
    // Beacon at the top.
    var beacon = wall ? 0.4 + 0.6 * Math.max(0, Math.sin(wall * 2.2)) : 0.8;
    ctx.fillStyle = "rgba(255,90,80," + beacon + ")";
    ctx.beginPath();
    ctx.arc(tx, padTop - th - 4, 2.5, 0, 6.283);
    ctx.fill();

    // Vapour at the base as the countdown ends.
    if (counting > 0.4 || (stage === "flight" && sec < ascentSec)) {
      var v = stage === "count" ? smooth(0.4, 1, counting) : 1 - smooth(0, ascentSec, sec);
      for (var p = 0; p < 9; p++) {
        var spread = (p - 4) / 4;
        var r =
          size * (0.12 + 0.05 * Math.abs(spread)) * (1 + v * 0.6) +
          (wall ? Math.sin(wall * 1.7 + p) * 3 : 0);
        var px = padX + spread * size * 0.45 * (0.6 + v);
        var py = padTop - r * 0.3;
        var puff = ctx.createRadialGradient(px, py, 0, px, py, r);
        puff.addColorStop(0, "rgba(226,232,242," + 0.22 * v + ")");
        puff.addColorStop(1, "rgba(226,232,242,0)");
        ctx.fillStyle = puff;
        ctx.beginPath();
        ctx.arc(px, py, r, 0, 6.283);
        ctx.fill();
      }
    }
  }

  function drawEarth(sec, rise, wall) {
    var show = smooth(0.55, 1, rise);
    if (show <= 0) return;
    var R = Math.max(W, H) * 1.6;
    var cx = W * 0.5;
    var cy = H + R - H * 0.2 * show;
    var body = ctx.createRadialGradient(cx, cy - R * 0.9, R * 0.1, cx, cy, R);
    body.addColorStop(0, "#2b5f9e");
    body.addColorStop(0.6, "#12325e");
    body.addColorStop(1, "#0a1a34");
    ctx.fillStyle = body;
    ctx.beginPath();
    ctx.arc(cx, cy, R, 0, 6.283);
    ctx.fill();
    // City lights on the night side, turning slowly with the orbit.
    var turn = sec > orbitSec ? ((sec - orbitSec) / orbitPeriod) * 0.6 : 0;
    for (var i = 0; i < lights.length; i++) {
      var L = lights[i];
      var ang = -Math.PI / 2 + (((L.x + turn) % 1) - 0.5) * 0.9;
      var depth = R * (0.985 - L.d * 0.05);
      var lx = cx + Math.cos(ang) * depth;
      var ly = cy + Math.sin(ang) * depth;
      if (ly > H || lx < -10 || lx > W + 10) continue;
      ctx.fillStyle = "rgba(255,206,140," + L.a * 0.5 * show + ")";
      ctx.fillRect(lx, ly, 1.6, 1.6);
    }
    // Atmosphere.
    ctx.save();
    ctx.strokeStyle = "rgba(124,207,255," + 0.55 * show + ")";
    ctx.lineWidth = 2;
    ctx.shadowColor = "rgba(124,207,255,0.9)";
    ctx.shadowBlur = 24;
    ctx.beginPath();
    ctx.arc(cx, cy, R + 1, Math.PI * 1.1, Math.PI * 1.9);
    ctx.stroke();
    ctx.restore();
    var haze = ctx.createRadialGradient(cx, cy, R, cx, cy, R + H * 0.12);
    haze.addColorStop(0, "rgba(124,207,255," + 0.22 * show + ")");
    haze.addColorStop(1, "rgba(124,207,255,0)");
    ctx.fillStyle = haze;
    ctx.beginPath();
    ctx.arc(cx, cy, R + H * 0.12, 0, 6.283);
    ctx.fill();
    void wall;
  }

  // The rocket is drawn pointing up with its base at the origin; size is its full height.
  function drawBooster(size, burning, thrust, wall) {
    var u = size / 200;
    var body = ctx.createLinearGradient(-18 * u, 0, 18 * u, 0);
    body.addColorStop(0, "#f4f6f9");
    body.addColorStop(0.6, "#dfe4ec");
    body.addColorStop(1, "#a9b3c1");
    if (burning) drawFlame(u, 18, thrust, wall);
    ctx.fillStyle = "#3a4250";
    ctx.beginPath();
    ctx.moveTo(-11 * u, 0);
    ctx.lineTo(11 * u, 0);
    ctx.lineTo(14 * u, 10 * u);
    ctx.lineTo(-14 * u, 10 * u);
    ctx.closePath();
    ctx.fill();
    ctx.fillStyle = body;
    ctx.fillRect(-18 * u, -90 * u, 36 * u, 90 * u);
    ctx.fillStyle = tint;
    ctx.fillRect(-18 * u, -70 * u, 36 * u, 7 * u);
    ctx.fillStyle = "#9aa7b8";
    ctx.beginPath();
    ctx.moveTo(-18 * u, -26 * u);
    ctx.lineTo(-34 * u, 4 * u);
    ctx.lineTo(-18 * u, 0);
    ctx.closePath();
    ctx.moveTo(18 * u, -26 * u);
    ctx.lineTo(34 * u, 4 * u);
    ctx.lineTo(18 * u, 0);
    ctx.closePath();
    ctx.fill();
  }

  function drawUpperStage(size, alone, burning, thrust, wall) {
    var u = size / 200;
    var base = -90 * u;
    ctx.save();
    ctx.translate(0, base);
    if (alone) {
      if (burning) drawFlame(u * 0.7, 12, thrust, wall);
      ctx.fillStyle = "#3a4250";
      ctx.fillRect(-8 * u, 0, 16 * u, 7 * u);
    }
    var body = ctx.createLinearGradient(-16 * u, 0, 16 * u, 0);
    body.addColorStop(0, "#f4f6f9");
    body.addColorStop(0.6, "#e2e7ee");
    body.addColorStop(1, "#aeb8c6");
    ctx.fillStyle = body;
    ctx.fillRect(-16 * u, -46 * u, 32 * u, 46 * u);
    ctx.fillStyle = "#2a3140";
    ctx.fillRect(-16 * u, -4 * u, 32 * u, 4 * u);
    ctx.beginPath();
    ctx.moveTo(-16 * u, -46 * u);
    ctx.bezierCurveTo(-16 * u, -80 * u, -6 * u, -104 * u, 0, -110 * u);
    ctx.bezierCurveTo(6 * u, -104 * u, 16 * u, -80 * u, 16 * u, -46 * u);
    ctx.closePath();
    ctx.fillStyle = body;
    ctx.fill();
    ctx.fillStyle = tint;
    ctx.globalAlpha = 0.9;
    ctx.fillRect(-16 * u, -50 * u, 32 * u, 3 * u);
    ctx.globalAlpha = 1;
    ctx.restore();
  }

  function drawFlame(u, width, thrust, wall) {
    var flicker = wall ? 0.9 + 0.1 * Math.sin(wall * 31) + 0.06 * Math.sin(wall * 53) : 1;
    var len = (60 + 90 * thrust) * u * flicker;
    var g = ctx.createLinearGradient(0, 8 * u, 0, 8 * u + len);
    g.addColorStop(0, "rgba(255,250,235,0.95)");
    g.addColorStop(0.25, "rgba(255,177,92,0.9)");
    g.addColorStop(1, "rgba(255,120,60,0)");
    ctx.save();
    ctx.shadowColor = "rgba(255,170,90,0.8)";
    ctx.shadowBlur = 30 * u;
    ctx.fillStyle = g;
    ctx.beginPath();
    ctx.moveTo(-width * 0.7 * u, 8 * u);
    ctx.quadraticCurveTo(-width * u, 8 * u + len * 0.45, 0, 8 * u + len);
    ctx.quadraticCurveTo(width * u, 8 * u + len * 0.45, width * 0.7 * u, 8 * u);
    ctx.closePath();
    ctx.fill();
    ctx.restore();
  }

  function drawSatellite(x, y, phase) {
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(Math.sin(phase * 0.2) * 0.3);
    ctx.fillStyle = "#d9dee6";
    ctx.fillRect(-3, -3, 6, 6);
    ctx.fillStyle = "#3b6fb6";
    ctx.fillRect(-15, -2, 10, 4);
    ctx.fillRect(5, -2, 10, 4);
    ctx.fillStyle = "rgba(228,255,255,0.9)";
    ctx.beginPath();
    ctx.arc(0, 0, 1.2, 0, 6.283);
    ctx.fill();
    ctx.restore();
  }

  // The mission patch handed to the planner's keepsake card.
  function drawPatch() {
    try {
      var size = 300;
      var c = document.createElement("canvas");
      c.width = size;
      c.height = size;
      var g = c.getContext("2d");
      var mid = size / 2;
      g.beginPath();
      g.arc(mid, mid, mid - 2, 0, 6.283);
      g.clip();
      var bg = g.createRadialGradient(mid, mid * 0.8, 10, mid, mid, mid);
      bg.addColorStop(0, "#1b3a66");
      bg.addColorStop(0.75, "#0a1426");
      bg.addColorStop(1, "#060b16");
      g.fillStyle = bg;
      g.fillRect(0, 0, size, size);
      var pr = seeded(seed + ":patch");
      for (var i = 0; i < 40; i++) {
        g.globalAlpha = 0.3 + pr() * 0.6;
        g.fillStyle = "#fff";
        g.beginPath();
        g.arc(pr() * size, pr() * size * 0.7, 0.6 + pr() * 1.2, 0, 6.283);
        g.fill();
      }
      g.globalAlpha = 1;
      // Earth's limb and the orbit.
      g.fillStyle = "#12325e";
      g.beginPath();
      g.arc(mid, size * 1.55, size * 0.8, 0, 6.283);
      g.fill();
      g.strokeStyle = "rgba(124,207,255,0.8)";
      g.lineWidth = 2;
      g.stroke();
      g.save();
      g.translate(mid, mid * 1.02);
      g.rotate(-0.35);
      g.strokeStyle = tint;
      g.lineWidth = 3;
      g.setLineDash([7, 6]);
      g.beginPath();
      g.ellipse(0, 0, size * 0.36, size * 0.13, 0, 0, 6.283);
      g.stroke();
      g.restore();
      // The rocket.
      g.save();
      g.translate(mid, mid + 44);
      g.rotate(0.5);
      var u = 0.55;
      g.fillStyle = "#ffb15c";
      g.beginPath();
      g.moveTo(-7 * u * 2, 0);
      g.quadraticCurveTo(0, 60 * u, 7 * u * 2, 0);
      g.fill();
      g.fillStyle = "#e9edf3";
      g.beginPath();
      g.moveTo(-16 * u, 0);
      g.lineTo(-16 * u, -120 * u);
      g.bezierCurveTo(-16 * u, -150 * u, -4 * u, -166 * u, 0, -170 * u);
      g.bezierCurveTo(4 * u, -166 * u, 16 * u, -150 * u, 16 * u, -120 * u);
      g.lineTo(16 * u, 0);
      g.closePath();
      g.fill();
      g.fillStyle = "#9aa7b8";
      g.beginPath();
      g.moveTo(-16 * u, -30 * u);
      g.lineTo(-32 * u, 6 * u);
      g.lineTo(-16 * u, 0);
      g.moveTo(16 * u, -30 * u);
      g.lineTo(32 * u, 6 * u);
      g.lineTo(16 * u, 0);
      g.fill();
      g.fillStyle = tint;
      g.fillRect(-16 * u, -80 * u, 32 * u, 8 * u);
      g.restore();
      // Ring and lettering.
      g.strokeStyle = tint;
      g.lineWidth = 10;
      g.beginPath();
      g.arc(mid, mid, mid - 7, 0, 6.283);
      g.stroke();
      g.strokeStyle = "rgba(255,255,255,0.85)";
      g.lineWidth = 1.5;
      g.beginPath();
      g.arc(mid, mid, mid - 14, 0, 6.283);
      g.stroke();
      g.fillStyle = "#fff";
      g.textAlign = "center";
      g.font = "600 17px -apple-system, 'Segoe UI', sans-serif";
      g.fillText("T A V R E L", mid, 52);
      g.font = "600 19px ui-monospace, 'SF Mono', Consolas, monospace";
      g.fillText(missionCode, mid, size - 34);
      return c.toDataURL("image/png");
    } catch (error) {
      post("error", { msg: "patch: " + String(error) });
      return "";
    }
  }

  // ---- Frame loop ----------------------------------------------------------------
  // About 30 frames a second while something moves; under reduced motion, or
  // while hidden or paused, one frame a second is enough.

  var raf = 0;
  var slowTimer = 0;
  var lastFrame = 0;
  function frame(now) {
    raf = 0;
    if (now - lastFrame >= 32) {
      lastFrame = now;
      var t = Date.now();
      draw(t);
      updateHud(t);
    }
    schedule();
  }
  function schedule() {
    if (raf || !visible) return;
    var moving =
      !reduced.matches && !paused() && (finishedAt === null || Date.now() - finishedAt < 1500);
    if (moving) raf = window.requestAnimationFrame(frame);
  }
  function wake() {
    var t = Date.now();
    draw(t);
    updateHud(t);
    schedule();
  }
  slowTimer = window.setInterval(function () {
    if (!raf && visible) wake();
  }, 1000);
  if (reduced.addEventListener) reduced.addEventListener("change", wake);
  void slowTimer;

  resize();
  show("pre");
  post("ready", {});
  if (embedded) $("go").focus({ preventScroll: true });
})();
