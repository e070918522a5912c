// Script functions of the module krg: the constructor `krg` and the
// methods of its objects (tag 'KRG').
#include <new>
#include <string>

#include "kvlib.h"
#include "krg_model.h"
#include "lent_values.h"
#include "script_buffer.h"
#include "thread_count.h"

namespace {

using kvlearn::KrgModel;

constexpr TypeTag kKrgTag = 0x4B5247;  // 'KRG'

// The script object: the model and the values it lent over its results and
// distances, withdrawn when a run moves that memory or the object dies.
struct KrgObject {
  KrgModel model;
  // Must stay declared after model: members are destroyed in reverse order, so the lent values are
  // withdrawn while the vectors under them still exist.
  kvlearn::LentValues lent;
};

// argv[0] is the object the method was called on, so argc counts it and the first real argument is
// argv[1].
KrgObject* object(EngineContext ctx, ScriptValue* argv) {
  return static_cast<KrgObject*>(api_get_user(ctx, argv[0], kKrgTag));
}

KrgModel* model(EngineContext ctx, ScriptValue* argv) { return &object(ctx, argv)->model; }

// Where a model's lent vectors are before a run, so that values lent over
// memory the run freed can be withdrawn after it.
struct LentPlaces {
  // Keeps bare addresses for comparison only; they are never read through, as the memory may be
  // gone by the time withdrawMoved() runs.
  explicit LentPlaces(const KrgModel& m) : results(m.results.data()), distances(m.distances.data()) {}
  void withdrawMoved(KrgObject* o) const {
    // An unchanged address means the vector kept its storage, so the value over it stays valid and
    // lend() can reuse it.
    if (o->model.results.data() != results) o->lent.withdraw(results);
    if (o->model.distances.data() != distances) o->lent.withdraw(distances);
  }
  const double* results;
  const double* distances;
};

// A count from the script: a negative one is as bad as a zero.
uint64_t dataCount(EngineContext ctx, ScriptValue value) {
  const int64_t count = api_get_integer(ctx, value);
  return count < 0 ? 0 : static_cast<uint64_t>(count);
}

void badDataSize(EngineContext ctx) { api_runtime_error(ctx, "bad data size"); }

extern "C" void destroyKrg(void* created) { delete static_cast<KrgObject*>(created); }

extern "C" ScriptValue krg_new(EngineContext ctx, int32_t, ScriptValue*) {
  // The engine gets the new object together with destroyKrg, the function that deletes it.
  return api_create_user(ctx, new KrgObject(), 0, destroyKrg, kKrgTag);
}

extern "C" ScriptValue krg_seed(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  model(ctx, argv)->seed = static_cast<int32_t>(api_get_integer(ctx, argv[1]));
  return nullptr;
}

extern "C" ScriptValue krg_verbose(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  model(ctx, argv)->verbose = static_cast<int32_t>(api_get_integer(ctx, argv[1]));
  return nullptr;
}

extern "C" ScriptValue krg_sigma(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  KrgModel* m = model(ctx, argv);
  // Called without an argument, this returns the current value instead of setting one; krg_gamma
  // does the same.
  if (argc < 2) return api_create_real(ctx, m->sigma);
  m->sigma = api_get_number(ctx, argv[1]);
  return nullptr;
}

extern "C" ScriptValue krg_gamma(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  KrgModel* m = model(ctx, argv);
  if (argc < 2) return api_create_real(ctx, m->gamma);
  m->gamma = api_get_number(ctx, argv[1]);
  return nullptr;
}

extern "C" ScriptValue krg_tol(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  model(ctx, argv)->tolerance = api_get_number(ctx, argv[1]);
  return nullptr;
}

extern "C" ScriptValue krg_inline(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 2) api_input_error(ctx);
  model(ctx, argv)->inlineFlag = static_cast<int32_t>(api_get_integer(ctx, argv[1]));
  return nullptr;
}

// Expects krg_run to have set the training data, rows and cols. The order is check, statistics,
// train, withdraw, and only then raise an error or lend the results.
ScriptValue trainAndReturnWeights(EngineContext ctx, KrgObject* o) {
  KrgModel* m = &o->model;
  std::string failure = m->checkTraining();
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  kvlearn::useProcessorsUnlessChosen();
  // Has to follow the check, which keeps NaN and inf out of the statistics, and precede train(),
  // which normalises with them.
  m->columnStatistics();
  const LentPlaces before(*m);
  try {
    m->train();
  } catch (const kvlearn::KrgError& e) {
    // Failures are kept as text and raised after the catch, so that the withdrawal below happens
    // on this path as well.
    failure = e.what();
  } catch (const std::bad_alloc&) {
    failure = "not enough memory for the kernel matrix";
  }
  before.withdrawMoved(o);
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  ScriptValue result = api_create_array(ctx, 2);
  // If the storage did not move, this is the same script value as last time, so weights a script
  // kept from an earlier run change with this one.
  api_set_array_object(ctx, result, "0", o->lent.lend(ctx, m->results.data(), m->rows));
  api_set_array_object(ctx, result, "1", api_create_real(ctx, m->bias));
  return result;
}

// Reads argv[4] to argv[8] as weights, bias, new rows, their count and their stride. The model's
// prediction fields are set once these have all been read, and checked before any work.
ScriptValue predictAndReturn(EngineContext ctx, KrgObject* o, ScriptValue* argv) {
  KrgModel* m = &o->model;
  const double* weights = kvlearn::scriptDoubles(ctx, argv[4], m->rows);
  const double bias = api_get_number(ctx, argv[5]);
  const uint64_t newRows = dataCount(ctx, argv[7]);
  const uint64_t stride = dataCount(ctx, argv[8]);
  // The stride may exceed the feature count, for example when new rows still carry a target
  // column, but it may not be smaller. With cols = 4 it must be at least 3.
  if (newRows == 0 || stride < m->cols - 1) badDataSize(ctx);
  // The last new row needs only its cols - 1 features.
  uint64_t needed = 0;
  // With 10 new rows, a stride of 5 and cols = 4, the last value read is the 48th: 9 * 5 + 3, not
  // 10 * 5.
  if (!kvlearn::countProduct(newRows - 1, stride, m->cols - 1, needed)) api_input_error(ctx);
  const double* newData = kvlearn::scriptDoubles(ctx, argv[6], needed);

  m->predictionWeights = weights;
  // Replaces the bias left by training, so a prediction depends on the bias the script passes, not
  // on an earlier run of this object.
  m->bias = bias;
  m->newData = newData;
  m->newRowCount = newRows;
  m->stride = stride;
  std::string failure = m->checkPrediction();
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  if (newRows > 1) kvlearn::useProcessorsUnlessChosen();
  m->columnStatistics();
  const LentPlaces before(*m);
  try {
    m->predict();
  } catch (const std::bad_alloc&) {
    failure = "not enough memory for the prediction";
  }
  // Comes before lending: a value over freed storage must be emptied before the new address is
  // handed out.
  before.withdrawMoved(o);
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  ScriptValue result = api_create_array(ctx, 2);
  api_set_array_object(ctx, result, "0", o->lent.lend(ctx, m->results.data(), newRows));
  api_set_array_object(ctx, result, "1", o->lent.lend(ctx, m->distances.data(), newRows));
  return result;
}

// The argument count picks the mode: with the object, data, rows and cols it trains, and only from
// 9 values on does it predict. Anything from 4 to 8 trains and ignores the extra ones.
extern "C" ScriptValue krg_run(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 4) api_input_error(ctx);
  KrgObject* o = object(ctx, argv);
  KrgModel* m = &o->model;
  const uint64_t rows = dataCount(ctx, argv[2]);
  const uint64_t cols = dataCount(ctx, argv[3]);
  // Ruling out zero here keeps the later cols - 1 from wrapping around, as the counts are
  // unsigned.
  if (rows == 0 || cols == 0) badDataSize(ctx);
  uint64_t values = 0;
  if (!kvlearn::countProduct(rows, cols, 0, values)) api_input_error(ctx);
  const double* data = kvlearn::scriptDoubles(ctx, argv[1], values);
  // The model does not own this memory; the pointer is set anew by each run before the checks and
  // statistics read it.
  m->trainingData = data;
  m->rows = rows;
  m->cols = cols;
  if (argc < 9) return trainAndReturnWeights(ctx, o);
  return predictAndReturn(ctx, o, argv);
}

// The constructor of the static object below registers the functions during static initialisation,
// with no explicit call. Only the constructor function goes under tag 0; the methods go under the
// tag of the objects.
struct Registration {
  Registration() {
    api_add_primitive("krg", 0, krg_new);
    api_add_primitive("seed", kKrgTag, krg_seed);
    api_add_primitive("sigma", kKrgTag, krg_sigma);
    api_add_primitive("gamma", kKrgTag, krg_gamma);
    api_add_primitive("tol", kKrgTag, krg_tol);
    api_add_primitive("inline", kKrgTag, krg_inline);
    api_add_primitive("verbose", kKrgTag, krg_verbose);
    api_add_primitive("run", kKrgTag, krg_run);
  }
} registration;

}  // namespace
