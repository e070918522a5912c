// Script functions of the module nnet: the constructors `nnetff` and
// `lssvm`, the network's methods (tag 'FLM') and the support vector
// machine's methods (tag 'SVM').
#include <string>

#include "feed_forward_net.h"
#include "kvlib.h"
#include "lssvm_model.h"
#include "script_buffer.h"
#include "thread_count.h"

namespace {

using kvlearn::FeedForwardNet;
using kvlearn::LssvmModel;
using kvlearn::countProduct;
using kvlearn::scriptDoubles;

// A tag is used three times: to create the object, to fetch it from a script value and to register
// its methods. All three must agree for a method to reach its object.
constexpr TypeTag kNetTag = 0x464C4D;    // 'FLM'
constexpr TypeTag kLssvmTag = 0x53564D;  // 'SVM'

// The object itself arrives as argv[0], so a method's own arguments start at argv[1] and its argc
// checks count the object too.
FeedForwardNet* net(EngineContext ctx, ScriptValue* argv) {
  return static_cast<FeedForwardNet*>(api_get_user(ctx, argv[0], kNetTag));
}

LssvmModel* lssvmModel(EngineContext ctx, ScriptValue* argv) {
  return static_cast<LssvmModel*>(api_get_user(ctx, argv[0], kLssvmTag));
}

// The callback named by an optional argument, or none without one. A name
// that is not a script function fails here, when the object is made, rather
// than losing every report (and the trained weights) later.
ScriptFunction namedCallback(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1 || argv[0] == nullptr) return nullptr;
  // A missing callback is accepted above, but a value of another type is an input error rather
  // than being treated as none.
  if (!api_is_string(argv[0])) api_input_error(ctx);
  const char* name = api_get_string(ctx, argv[0]);
  ScriptFunction fn = api_get_func(ctx, name);
  if (fn == nullptr) api_runtime_error2(ctx, "no script function named ", name);
  return fn;
}

// A count from the script; a negative count is refused like a bad argument.
uint64_t count(EngineContext ctx, ScriptValue value) {
  const int64_t n = api_get_integer(ctx, value);
  if (n < 0) api_input_error(ctx);
  return static_cast<uint64_t>(n);
}

// count(a) * count(b) doubles, failing with an input error on overflow.
uint64_t cells(EngineContext ctx, uint64_t rows, uint64_t cols) {
  uint64_t n = 0;
  // The third argument is an amount added to the product: 0 here for a plain rows * cols, 1 where
  // the network counts its single output bias.
  if (!countProduct(rows, cols, 0, n)) api_input_error(ctx);
  return n;
}

// ---- feed-forward network

extern "C" void destroyNet(void* object) { delete static_cast<FeedForwardNet*>(object); }

extern "C" ScriptValue nnet_nnetff(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  auto* created = new FeedForwardNet(ctx, namedCallback(ctx, argc, argv));
  // Ownership passes to the script value; destroyNet is the matching delete, and also releases the
  // data buffers the network holds.
  return api_create_user(ctx, created, 0, destroyNet, kNetTag);
}

// Arguments after the network: inputs, targets, row count, inputs per row. The counts are read
// first because they set how many doubles each buffer must span.
extern "C" ScriptValue nnet_data(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 5) api_input_error(ctx);
  FeedForwardNet* n = net(ctx, argv);
  const uint64_t rows = count(ctx, argv[3]);
  const uint64_t inputs = count(ctx, argv[4]);
  const double* x = scriptDoubles(ctx, argv[1], cells(ctx, rows, inputs));
  double* y = scriptDoubles(ctx, argv[2], rows);
  // setData may refuse the new width and not return. Holding the values only afterwards keeps the
  // earlier buffers held, in step with the pointers still in use.
  n->setData(x, y, rows, inputs);
  n->holdData(argv[1], argv[2]);
  return nullptr;
}

extern "C" ScriptValue nnet_neuron(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 5) api_input_error(ctx);
  FeedForwardNet* n = net(ctx, argv);
  // A negative index wraps to a huge unsigned number, so -1 selects the output neuron, just as
  // nhidden does.
  const auto index = static_cast<uint64_t>(api_get_integer(ctx, argv[1]));
  const double bias = api_get_number(ctx, argv[2]);
  // Must come before nhidden is read below: on a network without neurons this call creates them
  // and sets that count.
  n->prepareNeurons(api_get_integer(ctx, argv[4]));
  // The weights needed: ninputs for a hidden neuron, nhidden for the output.
  const uint64_t needed = index < n->nhidden ? n->ninputs : n->nhidden;
  const double* weights = scriptDoubles(ctx, argv[3], needed);
  n->loadNeuron(index, bias, weights);
  return nullptr;
}

// Arguments after the network: epochs, hidden neuron count, mu, step. The trained weights come
// back through the callback, not as a return value.
extern "C" ScriptValue nnet_train(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 5) api_input_error(ctx);
  FeedForwardNet* n = net(ctx, argv);
  n->train(api_get_integer(ctx, argv[1]), api_get_integer(ctx, argv[2]),
           api_get_number(ctx, argv[3]), api_get_number(ctx, argv[4]));
  return nullptr;
}

extern "C" ScriptValue nnet_predict(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 1) api_input_error(ctx);
  net(ctx, argv)->predict();
  return nullptr;
}

// ---- least-squares support vector machine

extern "C" void destroyLssvm(void* object) { delete static_cast<LssvmModel*>(object); }

extern "C" ScriptValue nnet_lssvm(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  auto* created = new LssvmModel(ctx, namedCallback(ctx, argc, argv));
  kvlearn::useProcessorsUnlessChosen();
  return api_create_user(ctx, created, 0, destroyLssvm, kLssvmTag);
}

extern "C" ScriptValue lssvm_param(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 3) api_input_error(ctx);
  LssvmModel* m = lssvmModel(ctx, argv);
  m->sigma = api_get_number(ctx, argv[1]);
  m->gamma = api_get_number(ctx, argv[2]);
  // Without a third setting the tolerance keeps its present value, 1e-12 on a new model. None of
  // the settings is tested here; checkTraining and checkPrediction do that when they are used.
  if (argc > 3) m->tolerance = api_get_number(ctx, argv[3]);
  return nullptr;
}

extern "C" ScriptValue lssvm_train(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 5) api_input_error(ctx);
  LssvmModel* m = lssvmModel(ctx, argv);
  const uint64_t rows = count(ctx, argv[3]);
  const uint64_t cols = count(ctx, argv[4]);
  // No rows leave the bias 0 / 0.
  if (rows == 0) api_runtime_error(ctx, "bad data size");
  const double* x = scriptDoubles(ctx, argv[1], cells(ctx, rows, cols));
  double* y = scriptDoubles(ctx, argv[2], rows);
  // The fields are set only after all arguments have been converted, so a bad argument leaves the
  // model as it was. The model takes no hold on these buffers; each train or predict call brings
  // its own.
  m->data = x;
  m->targets = y;
  m->rowCount = rows;
  m->ncols = cols;
  m->trainingData = x;
  m->trainingRowCount = rows;
  const std::string failure = m->checkTraining();
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  m->train();
  return nullptr;
}

// Arguments after the model: new rows, output buffer, new row count, columns, alpha, training
// rows, training row count, bias. Alpha and bias are those of the "output" report from train, and
// sigma must still be the one trained with, since the kernel is computed afresh. gamma plays no
// part here.
extern "C" ScriptValue lssvm_predict(EngineContext ctx, int32_t argc, ScriptValue* argv) {
  if (argc < 9) api_input_error(ctx);
  LssvmModel* m = lssvmModel(ctx, argv);
  const uint64_t newRows = count(ctx, argv[3]);
  const uint64_t cols = count(ctx, argv[4]);
  const uint64_t trainingRows = count(ctx, argv[7]);
  const double* newX = scriptDoubles(ctx, argv[1], cells(ctx, newRows, cols));
  double* output = scriptDoubles(ctx, argv[2], newRows);
  const double* weights = scriptDoubles(ctx, argv[5], trainingRows);
  const double* trainingX = scriptDoubles(ctx, argv[6], cells(ctx, trainingRows, cols));
  m->data = newX;
  m->targets = output;
  m->rowCount = newRows;
  m->ncols = cols;
  m->weights = weights;
  m->trainingData = trainingX;
  m->trainingRowCount = trainingRows;
  m->bias = api_get_number(ctx, argv[8]);
  const std::string failure = m->checkPrediction();
  if (!failure.empty()) api_runtime_error(ctx, failure.c_str());
  m->predict();
  return nullptr;
}

struct Registration {
  // Runs during static initialisation, when the namespace-scope object below is constructed.
  // Constructors are registered under tag 0 and methods under their object's tag, which lets both
  // classes have a train and a predict.
  Registration() {
    api_add_primitive("nnetff", 0, nnet_nnetff);
    api_add_primitive("lssvm", 0, nnet_lssvm);
    api_add_primitive("data", kNetTag, nnet_data);
    api_add_primitive("neuron", kNetTag, nnet_neuron);
    api_add_primitive("train", kNetTag, nnet_train);
    api_add_primitive("predict", kNetTag, nnet_predict);
    api_add_primitive("data", kNetTag, nnet_data);
    api_add_primitive("param", kLssvmTag, lssvm_param);
    api_add_primitive("train", kLssvmTag, lssvm_train);
    api_add_primitive("predict", kLssvmTag, lssvm_predict);
  }
} registration;

}  // namespace
