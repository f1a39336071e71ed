/*
 * Turns a FarmJob into text for two kinds of render farm: a Slurm batch script, and a job template
 * in JSON. The generators put names, paths and options into their output without testing them
 * again, so checkJob and then checkSlurmJob or checkOpenjdJob must have passed first. Both outputs
 * build their command lines with renderCommand and manifestCommand, so a change there reaches
 * both. The Slurm script fixes each task's frames through chunksOf, while the template leaves the
 * splitting to the farm through its parameters. Both end with a manifest step that depends on the
 * rendering.
 */
#include "host/cli/job_files.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/cli/render_options.h"
#include "host/scene/json_text.h"

namespace tintaro::host {
namespace {

// The cast to unsigned char matters where char is signed: without it the bytes of a UTF-8 letter
// would be negative, count as below 0x20 and be refused.
bool hasControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// A value on an #SBATCH line is split at blanks and not unquoted by a
// shell, so it can hold neither.
Result<void> plainValue(std::string_view what, std::string_view text) {
    // An empty text passes, so a request that is not set needs no test of its own before this
    // call.
    for (const char c : text)
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' ||
            static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return failure(std::string(what) + " " + quotedInput(text) +
                           " has a blank, quote, backslash or control character, which an "
                           "#SBATCH line cannot hold");
    return {};
}

// In a log file's name '%' starts one of Slurm's fields, so it is doubled.
std::string slurmFileName(std::string_view text) {
    std::string name;
    // Only the log folder comes through here. Job names need no doubling, since isJobNameChar lets
    // no '%' into them.
    for (const char c : text)
        name.append(c == '%' ? 2 : 1, c);
    return name;
}

// name_FIELDS.extension in the log folder; FIELDS are Slurm's (%A_%a: array job and task).
std::string logPattern(const FarmJob &job, const char *fields, const char *extension) {
    // With folder "out/50%", name "shot", fields "%A_%a" and extension "slurm.log" this gives
    // "out/50%%/shot_%A_%a.slurm.log". The fields must stay undoubled so that Slurm fills them in.
    return slurmFileName(job.logFolder) + "/" + job.name + "_" + fields + "." + extension;
}

std::string quotedCommand(const std::vector<std::string> &command) {
    // An empty line marks the first word reliably, because shellQuoted gives at least two quotes
    // even for an empty argument.
    std::string line;
    for (const std::string &arg : command)
        line.append(line.empty() ? "" : " ").append(shellQuoted(arg));
    return line;
}

// Slurm's time limits: minutes, MM:SS, HH:MM:SS, D-HH, D-HH:MM, D-HH:MM:SS.
bool isSlurmTime(std::string_view text) {
    if (text == "UNLIMITED" || text == "INFINITE") return true;
    const std::size_t dash = text.find('-');
    // Without a dash the whole text is the clock part. With one, "1-12:30" splits into days "1"
    // and clock "12:30", and the days must be at least one digit.
    std::string_view clock = dash == std::string_view::npos ? text : text.substr(dash + 1);
    if (dash != std::string_view::npos) {
        const std::string_view days = text.substr(0, dash);
        if (days.empty() || days.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
    }
    // Holds the index of the field being read, so at the break it is one less than the number of
    // fields: "12:30" ends with 1, and "1:2:3:4" ends with 3 and is refused below.
    int fields = 0;
    // The last field has no colon after it, and substr then cuts the oversized length at the end
    // of the text. A trailing colon, as in "10:", leaves an empty last field, which is refused.
    for (std::size_t at = 0;; ++fields) {
        const std::size_t colon = clock.find(':', at);
        const std::string_view field = clock.substr(at, colon - at);
        if (field.empty() || field.size() > 4 ||
            field.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        if (colon == std::string_view::npos) break;
        at = colon + 1;
    }
    return fields < 3;
}

// Built in one place because checkOpenjdJob measures the same text that openjdTemplate writes; a
// change of wording here also changes how long a scene path may be.
std::string openjdDescription(const FarmJob &job) {
    return "tintaro-host render of " +
           (job.scene.empty() ? std::string("the built-in demo") : job.scene) +
           "; each task prints openjd_progress lines as its frames are written";
}

} // namespace

// Names of these characters can go unquoted into #SBATCH lines and file names: there is no blank,
// slash, '%' or quote among them. The ranges are spelled out so that the locale has no say.
// Allowing another character means going over each place that uses job.name.
bool isJobNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Cuts the frames into consecutive runs in their given order, the last one possibly shorter: seven
// frames with a chunk of 3 give runs of 3, 3 and 1. No run is empty, which taskLogStem relies on,
// and a job without frames gives no runs at all.
std::vector<std::vector<int>> chunksOf(const FarmJob &job) {
    std::vector<std::vector<int>> chunks;
    // A chunk below 1 counts as 1, as a step of zero would keep the loop below from ever ending.
    const std::size_t size = static_cast<std::size_t>(job.chunk < 1 ? 1 : job.chunk);
    for (std::size_t i = 0; i < job.frames.size(); i += size)
        chunks.emplace_back(job.frames.begin() + static_cast<std::ptrdiff_t>(i),
                            job.frames.begin() +
                                static_cast<std::ptrdiff_t>(std::min(i + size, job.frames.size())));
    return chunks;
}

// An explicit request wins. Otherwise a task of several frames asks for no more cores than it has
// frames: with 8 jobs, a chunk of 4 and 10 frames it asks for 4. A task of one frame asks for all
// 8.
int taskCpus(const FarmJob &job) {
    if (job.slurm.cpusPerTask > 0) return job.slurm.cpusPerTask;
    // The chunk is capped by the number of frames, so a chunk of 20 on a job of 3 frames counts as
    // 3.
    const int frames = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(job.chunk, 1)), job.frames.size()));
    return frames <= 1 ? job.jobs : std::min(job.jobs, frames);
}

// Returns 0 for text it cannot read, so callers must take 0 as a refusal and not as an amount.
// "2G" gives 2048, and "1500K" gives (1500 + 1023) / 1024 = 2.
long long memoryMiB(std::string_view text) {
    // Slurm's units, in KiB; a number alone is MiB.
    constexpr std::pair<char, long long> units[] = {
        {'K', 1}, {'M', 1024}, {'G', 1024LL << 10}, {'T', 1024LL << 20}};
    long long kib = 1024;
    // Adding 'a' - 'A' to the unit gives its lower-case letter, so "2g" reads like "2G".
    for (const auto &[unit, size] : units)
        if (!text.empty() && (text.back() == unit || text.back() == unit + ('a' - 'A'))) {
            kib = size;
            text.remove_suffix(1);
        }
    // Nine digits at most keep the arithmetic in range: 999999999 times the largest unit, 2^30
    // KiB, is about 1.07e18, well below the limit of a long long. The digit test also keeps stoll
    // from throwing and refuses signs and fractions.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    // Kibibytes round up to whole MiB, as a request is a floor.
    return (std::stoll(std::string(text)) * kib + 1023) / 1024;
}

// Holds the rules common to both outputs and belongs before the other checks and the generators.
// Without control characters in these paths, slurmBatchScript can use such characters as
// placeholders; without '{{', a path cannot be taken for a reference in the template.
Result<void> checkJob(const FarmJob &job) {
    const std::pair<const char *, const std::string *> paths[] = {
        {"the command", &job.host},         {"the module", &job.module},
        {"the scene", &job.scene},          {"the output pattern", &job.output},
        {"the log folder", &job.logFolder},
    };
    for (const auto &[what, path] : paths)
        if (hasControl(*path) || path->find("{{") != std::string::npos)
            return failure(std::string(what) + " " + quotedInput(*path) +
                           " has a control character or '{{', which a job file cannot hold");
    if (job.name.empty()) return failure("the job needs a name");
    for (const char c : job.name)
        if (!isJobNameChar(c))
            return failure("job name " + quotedInput(job.name) +
                           " may hold only letters, digits, '.', '_' and '-'");
    // The batch script takes the number of chunks minus one as its last array index, which would
    // wrap round to a huge number if there were no frames.
    if (job.frames.empty()) return failure("the job has no frames");
    return {};
}

Result<void> checkSlurmJob(const FarmJob &job) {
    if (const Result<void> folder = plainValue("the log folder", job.logFolder); !folder)
        return folder.error();
    const SlurmRequests &r = job.slurm;
    // The table of request fields drives this check, the script's #SBATCH lines and the final
    // step's arguments, so an option added to the table is checked and written without further
    // code.
    for (const SlurmRequestField &field : slurmRequestFields)
        if (const Result<void> plain = plainValue("--" + std::string(field.option), r.*field.value);
            !plain)
            return plain.error();
    if (!r.time.empty() && !isSlurmTime(r.time))
        return failure("--time " + quotedInput(r.time) +
                       " is not a Slurm time: MINUTES, MM:SS, HH:MM:SS or D-HH[:MM[:SS]]");
    // An amount of zero and text that memoryMiB cannot read both come back as 0, so both are
    // refused here.
    if (!r.mem.empty() && memoryMiB(r.mem) <= 0)
        return failure("--mem " + quotedInput(r.mem) +
                       " is not an amount of memory: a whole number with K, M (the default), G "
                       "or T");
    // Extra options are written as whole #SBATCH lines, so unlike the values above they may hold
    // blanks and quotes. A lone "-" is refused as too short.
    for (const std::string &arg : r.extra) {
        if (hasControl(arg))
            return failure("--sbatch-arg " + quotedInput(arg) +
                           " has a line break or control character, which would end the "
                           "#SBATCH line");
        if (arg.size() < 2 || arg[0] != '-')
            return failure("--sbatch-arg " + quotedInput(arg) +
                           " is not an sbatch option (one starting with '-')");
    }
    // Counting through chunksOf keeps this limit in step with the array the script declares: 10
    // frames with a chunk of 4 count as 3 tasks.
    const std::size_t tasks = chunksOf(job).size();
    if (tasks > static_cast<std::size_t>(maxArrayTasks))
        return failure(std::to_string(tasks) + " tasks are more than a job array takes (" +
                       std::to_string(maxArrayTasks) + "); give a larger --chunk");
    return {};
}

Result<void> checkOpenjdJob(const FarmJob &job) {
    // JSON holds UTF-8 alone, and an escaped path would name another file.
    for (const std::string *path :
         {&job.host, &job.module, &job.scene, &job.output, &job.framesFolder, &job.logFolder})
        if (validUtf8(*path) != *path)
            return failure("the path '" + *path +
                           "' is not UTF-8, which a job template (JSON) cannot hold");
    for (const std::string &option : job.renderOptions)
        if (validUtf8(option) != option)
            return failure("the option '" + option +
                           "' is not UTF-8, which a job template (JSON) cannot hold");
    if (job.chunk > maxOpenjdChunk)
        return failure("--chunk " + std::to_string(job.chunk) + " is more than a template's " +
                       std::to_string(maxOpenjdChunk) + " frames a task");
    if (job.name.size() > maxOpenjdName)
        return failure("the job's name has " + std::to_string(job.name.size()) +
                       " characters; a template's name holds at most " +
                       std::to_string(maxOpenjdName) + " (give a shorter --name)");
    // The description holds the scene's path, so its length can only be tested once the whole text
    // is put together.
    if (const std::size_t size = openjdDescription(job).size(); size > maxOpenjdDescription)
        return failure("the template's description, which names the scene, would have " +
                       std::to_string(size) + " characters; it holds at most " +
                       std::to_string(maxOpenjdDescription) + " (give the scene a shorter path)");
    // A PATH parameter's value goes into -o as it is, where '%' would start a field.
    if (job.framesFolder.find('%') != std::string::npos)
        return failure("the frames' folder " + quotedInput(job.framesFolder) +
                       " has a '%', which a template's output folder parameter cannot hold");
    return {};
}

std::string shellQuoted(std::string_view text) {
    // Words of only these characters mean the same to a shell unquoted.
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_./%:=,@+-";
    // An empty text must go on to the quoting below, or the argument would vanish from the command
    // line.
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The frames and jobs arguments are taken as text, so that a caller can pass a placeholder or a
// template reference instead of numbers. The program must stay the first word, since
// openjdTemplate splits it from the rest.
std::vector<std::string> renderCommand(const FarmJob &job, const std::string &framesArgument,
                                       const std::string &jobsArgument) {
    std::vector<std::string> command = {job.host, "render"};
    if (!job.scene.empty()) command.push_back(job.scene);
    command.insert(command.end(),
                   {"--frames", framesArgument, "-o", job.output, "--module", job.module});
    // A given jobs argument is always written out. Without one, -j appears only for more than one
    // job.
    if (!jobsArgument.empty())
        command.insert(command.end(), {"-j", jobsArgument});
    else if (job.jobs > 1)
        command.insert(command.end(), {"-j", std::to_string(job.jobs)});
    command.insert(command.end(), job.renderOptions.begin(), job.renderOptions.end());
    if (job.resume) command.push_back("--resume");
    return command;
}

std::string manifestPath(const FarmJob &job) {
    return job.framesFolder + "/" + job.name + ".manifest";
}

// For an output name without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole
// name is used. "beauty/f_%04d.png" gives "f_%04d.png.lock" in the frames' folder.
std::string lockPath(const FarmJob &job) {
    // Named after the pattern, so that two jobs of other names on it still meet.
    return job.framesFolder + "/" +
           std::string(job.outputName.substr(job.outputName.rfind('/') + 1)) + ".lock";
}

// Needs a chunk with at least one frame. Only the first and last frame go into the name, so frames
// 1, 3 and 5 give "_f1-5", and a single frame 7 gives "_f7". The script adds ".out" and ".err" to
// this stem.
std::string taskLogStem(const FarmJob &job, const std::vector<int> &chunk) {
    std::string range = std::to_string(chunk.front());
    if (chunk.size() > 1) range += "-" + std::to_string(chunk.back());
    return job.logFolder + "/" + job.name + "_f" + range;
}

// The frame list must stay at index 4, because openjdTemplate swaps the word at that place for a
// parameter.
std::vector<std::string> manifestCommand(const FarmJob &job, const std::string &path) {
    return {job.host, "job",    "manifest",   "--frames", framesText(job.frames), "-o", job.output,
            "--size", job.size, "--manifest", path};
}

std::string slurmBatchScript(const FarmJob &job) {
    const std::vector<std::vector<int>> chunks = chunksOf(job);
    const SlurmRequests &r = job.slurm;
    const std::string tasks =
        std::to_string(chunks.size()) + (chunks.size() == 1 ? " task" : " tasks");
    std::string s = "#!/bin/sh\n";
    s += "# Frames " + framesText(job.frames) + " in " + tasks + " of up to " +
         std::to_string(job.chunk) + " frames (tintaro-host job slurm).\n";
    s += "# Submit it with its final step: sh THIS_SCRIPT submit (the end of the script).\n";
    s += "#SBATCH --job-name=" + job.name + "\n";
    // Array indices start at 0 and match the case labels written below, so three chunks give
    // "0-2". A throttle of 5 adds "%5", Slurm's limit on tasks running at once.
    s += "#SBATCH --array=0-" + std::to_string(chunks.size() - 1) +
         (r.throttle > 0 ? "%" + std::to_string(r.throttle) : "") + "\n";
    s += "#SBATCH --ntasks=1\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(taskCpus(job)) + "\n";
    // Slurm's own log of each task; an attempt after a requeue appends to it.
    s += "#SBATCH --output=" + logPattern(job, "%A_%a", "slurm.log") + "\n";
    s += "#SBATCH --open-mode=append\n";
    s += r.requeue ? "#SBATCH --requeue\n" : "#SBATCH --no-requeue\n";
    for (const SlurmRequestField &field : slurmRequestFields)
        if (!(r.*field.value).empty())
            s += "#SBATCH --" + std::string(field.option) + "=" + r.*field.value + "\n";
    if (r.exclusive) s += "#SBATCH --exclusive\n";
    for (const std::string &arg : r.extra)
        s += "#SBATCH " + arg + "\n";
    // sbatch stops reading options at the first command, so every #SBATCH line has to come before
    // this one. From here on a failed command or an unset variable ends the script, which is why
    // optional variables below are read with a default.
    s += "set -eu\n";

    // Run by hand: submit the array, then the final step depending on it.
    const std::string slot = "\x01"; // no path holds a control character
    s += "if [ \"${1:-}\" = submit ]; then\n";
    s += "  array=$(sbatch --parsable \"$0\")\n";
    // On a setup with several clusters sbatch --parsable prints the job number, a semicolon and
    // the cluster's name; this keeps only the number. The text is not a printf format, so both
    // percent signs reach the shell.
    s += "  array=${array%%;*}\n";
    std::string final = "  sbatch";
    // The array's number is known only when the script runs. The argument holding the placeholder
    // is therefore written in double quotes with $array for the shell to expand, while the others
    // are quoted literally.
    for (const std::string &arg : slurmManifestArguments(job, slot))
        final += " " + (arg.find(slot) != std::string::npos
                            ? std::string("\"--dependency=afterok:$array\"")
                            : shellQuoted(arg));
    // The final step's own number is thrown away, so that the script prints the array's number
    // alone.
    s += final + " >/dev/null\n";
    s += "  echo \"$array\"\n  exit 0\nfi\n";

    // Run by hand without "submit", the script stops here with the usage message, because the task
    // index is not set.
    s += "case \"${SLURM_ARRAY_TASK_ID:?run this script with sbatch, or as: sh THIS_SCRIPT "
         "submit}\" in\n";
    // For frames 1 to 10 with a chunk of 4, index 0 gets frames 1 to 4, index 1 gets 5 to 8 and
    // index 2 gets 9 and 10.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        s += std::to_string(i) + ") frames=" + framesText(chunks[i]) +
             " log=" + shellQuoted(taskLogStem(job, chunks[i])) + " ;;\n";
    s += "*) echo \"no task $SLURM_ARRAY_TASK_ID in this array\" >&2; exit 2 ;;\nesac\n";
    // Each attempt appends to the chunk's logs under a header of its own.
    s += "attempt=${SLURM_RESTART_COUNT:-0}\n";
    // Output before this line lands in Slurm's own log, and what follows goes to the chunk's two
    // files. It has to come after the case, which sets $log.
    s += "exec >>\"$log.out\" 2>>\"$log.err\"\n";
    s += "header=\"== task $SLURM_ARRAY_TASK_ID of job ${SLURM_ARRAY_JOB_ID:-none}, attempt "
         "$attempt, host $(uname -n), frames $frames, $(date -u +%Y-%m-%dT%H:%M:%SZ)\"\n";
    s += "echo \"$header\"\necho \"$header\" >&2\n";
    // The allocation's cores, whatever the script asked for (sbatch --cpus-per-task overrides it).
    s += "jobs=${SLURM_CPUS_PER_TASK:-" + std::to_string(taskCpus(job)) + "}\n";
    // Caps an allocation that is larger than the renderer's -j may be. A failed test on the left
    // of || does not end the script under set -e.
    s += "[ \"$jobs\" -le " + std::to_string(maxJobs) + " ] || jobs=" + std::to_string(maxJobs) +
         "\n";
    // A requeued attempt keeps the frames its earlier attempts finished.
    s += "resume=\n[ \"$attempt\" -eq 0 ] || resume=--resume\n";
    // exec: the renderer itself gets the engine's signals and gives the task its exit code.
    std::string line = "exec";
    // Must differ from the frames' placeholder, as the loop tells the two apart by value. Being
    // non-empty, it also makes renderCommand write -j every time.
    const std::string jobsSlot = "\x02";
    for (const std::string &arg : renderCommand(job, slot, jobsSlot))
        line += " " + (arg == slot       ? std::string("\"$frames\"")
                       : arg == jobsSlot ? std::string("\"$jobs\"")
                                         : shellQuoted(arg));
    // $resume stays unquoted so that it disappears when empty instead of passing an empty
    // argument. When the job itself resumes, renderCommand has already added --resume, and a
    // second one is left out.
    s += line + (job.resume ? "" : " $resume") + "\n";
    return s;
}

// The array's id may be a real number or slurmBatchScript's placeholder, so it must appear in the
// dependency argument and nowhere else. The arguments come back unquoted, and a caller writing
// them into a script has to quote them.
std::vector<std::string> slurmManifestArguments(const FarmJob &job, const std::string &arrayId) {
    // A failed or cancelled array drops the step instead of leaving it pending for ever.
    std::vector<std::string> args = {"--parsable",
                                     "--dependency=afterok:" + arrayId,
                                     "--kill-on-invalid-dep=yes",
                                     "--job-name=" + job.name + "-manifest",
                                     "--ntasks=1",
                                     "--output=" + logPattern(job, "%j", "manifest.log")};
    // Only requests marked for the final step are passed on; the others apply to the rendering
    // tasks alone.
    for (const SlurmRequestField &field : slurmRequestFields)
        if (field.finalStep && !(job.slurm.*field.value).empty())
            args.push_back("--" + std::string(field.option) + "=" + job.slurm.*field.value);
    // sbatch hands the wrapped text to a shell, so the command is quoted here as one line. The
    // batch script quotes that line once more, which its own shell removes again.
    args.push_back("--wrap=" + quotedCommand(manifestCommand(job, manifestPath(job))));
    return args;
}

std::string openjdTemplate(const FarmJob &job) {
    using nlohmann::ordered_json;
    // The paths are parameters, so that a farm can map them between machines.
    const std::string sceneRef = "{{Param.SceneFile}}", moduleRef = "{{Param.ModuleFile}}",
                      folderRef = "{{Param.OutputFolder}}";
    // Working on a copy leaves the real paths in job, where they become the defaults of the
    // parameters below.
    FarmJob mapped = job;
    if (!mapped.scene.empty()) mapped.scene = sceneRef;
    mapped.module = moduleRef;
    // The output pattern below its folder; the folder is the parameter.
    mapped.output = folderRef + "/" + job.outputName;
    ordered_json args = ordered_json::array();
    // A chunk's frames come from the farm as a reference. The first word is the program and goes
    // into "command", so the arguments are copied from index 1.
    const std::vector<std::string> command = renderCommand(mapped, "{{Task.Param.Frame}}");
    for (std::size_t i = 1; i < command.size(); ++i)
        args.push_back(command[i]);
    ordered_json manifestArgs = ordered_json::array();
    const std::vector<std::string> manifest =
        manifestCommand(mapped, folderRef + "/" + job.name + ".manifest");
    // Index 4 is the frame list in manifestCommand's order. With the parameter there, frames
    // changed at submission reach the manifest step as well as the rendering.
    for (std::size_t i = 1; i < manifest.size(); ++i)
        manifestArgs.push_back(i == 4 ? std::string("{{Param.Frames}}") : manifest[i]);

    ordered_json parameters = ordered_json::array();
    parameters.push_back({{"name", "Frames"},
                          {"type", "STRING"},
                          {"description", "The frames to render, as N, A-B or A-B:STEP joined "
                                          "by commas"},
                          {"default", framesText(job.frames)}});
    parameters.push_back({{"name", "ChunkSize"},
                          {"type", "INT"},
                          {"description", "Frames per task"},
                          {"default", job.chunk},
                          {"minValue", 1},
                          {"maxValue", maxOpenjdChunk}});
    const auto path = [](const char *name, const char *type, const char *flow,
                         const std::string &value, const char *description) {
        return ordered_json{{"name", name},
                            {"type", "PATH"},
                            {"objectType", type},
                            {"dataFlow", flow},
                            {"description", description},
                            {"default", value}};
    };
    // A job without a scene gets no SceneFile parameter, and its command holds no reference to one
    // either, since the copy's scene stayed empty.
    if (!job.scene.empty())
        parameters.push_back(path("SceneFile", "FILE", "IN", job.scene, "The scene to render"));
    parameters.push_back(
        path("ModuleFile", "FILE", "IN", job.module, "The shader module, tintaro.p"));
    parameters.push_back(path("OutputFolder", "DIRECTORY", "OUT", job.framesFolder,
                              "The folder the frames and the manifest are written to"));

    ordered_json parameter = {
        {"name", "Frame"},
        {"type", "CHUNK[INT]"},
        {"range", "{{Param.Frames}}"},
        // The renderer takes any frame list, so a chunk keeps its size across steps and gaps.
        {"chunks",
         {{"defaultTaskCount", "{{Param.ChunkSize}}"}, {"rangeConstraint", "NONCONTIGUOUS"}}}};
    ordered_json amounts = ordered_json::array();
    amounts.push_back({{"name", "amount.worker.vcpu"}, {"min", job.jobs}});
    if (!job.slurm.mem.empty())
        amounts.push_back({{"name", "amount.worker.memory"}, {"min", memoryMiB(job.slurm.mem)}});
    // The renderer stops at its next pixel row on SIGTERM; the period is for a slow row.
    const ordered_json cancelation = {{"mode", "NOTIFY_THEN_TERMINATE"},
                                      {"notifyPeriodInSeconds", 30}};
    ordered_json render = {
        {"name", "Render"},
        {"parameterSpace", {{"taskParameterDefinitions", {parameter}}}},
        {"hostRequirements", {{"amounts", amounts}}},
        {"script",
         {{"actions",
           {{"onRun", {{"command", command[0]}, {"args", args}, {"cancelation", cancelation}}}}}}}};
    // The name in "dependsOn" must match the render step's name exactly. This step has no
    // parameter space, so it runs once, after the rendering.
    ordered_json final = {
        {"name", "Manifest"},
        {"description", "Checks every frame and writes " + job.name + ".manifest beside them"},
        {"dependencies", {{{"dependsOn", "Render"}}}},
        {"script", {{"actions", {{"onRun", {{"command", manifest[0]}, {"args", manifestArgs}}}}}}}};
    ordered_json job_template = {{"specificationVersion", "jobtemplate-2023-09"},
                                 {"extensions", {"TASK_CHUNKING"}},
                                 {"name", job.name},
                                 {"description", openjdDescription(job)},
                                 {"parameterDefinitions", parameters},
                                 {"steps", {render, final}}};
    return validJson(std::move(job_template)).dump(2) + "\n"; // none of its text can abort it
}

} // namespace tintaro::host
