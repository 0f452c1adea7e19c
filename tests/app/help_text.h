#ifndef TOBRIN_TESTS_APP_HELP_TEXT_H
#define TOBRIN_TESTS_APP_HELP_TEXT_H

// The help text exactly as the tool prints it.
inline const char* const kHelpText = "tobrin " TOBRIN_VERSION
                                     "\n"
                                     "\n"
                                     "Usage: tobrin [OPTIONS]... [MATRICES]...\n"
                                     "\n"
                                     "Ensemble NMF clustering tool\n"
                                     "  -h, --help           Print help and exit\n"
                                     "  -V, --version        Print version and exit\n"
                                     "  -m, --members=INT    number of ensemble members  (default=`100')\n"
                                     "      --kmin=INT       minimum value for number of basis vectors for each \n"
                                     "                         ensemble member  (default=`5')\n"
                                     "      --kmax=INT       maximum value for number of basis vectors for each \n"
                                     "                         ensemble member  (default=`10')\n"
                                     "      --iters=INT      maximum number of iterations for base clustering  \n"
                                     "                         (default=`150')\n"
                                     "      --beta=DOUBLE    convergence parameter for symmetric NMF  (default=`0.5')\n"
                                     "      --maxleaves=INT  maximum number of leaf nodes for soft hierarchy  \n"
                                     "                         (default=`100')\n";

#endif
